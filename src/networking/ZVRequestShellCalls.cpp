/*
 * Sends each shell call through the hook table, paired with the log line for a hook that is not
 * installed, and registers the table's reset at the Shell stage while static objects are
 * initialised, before any call is made.
 */
#include "networking/ZVRequestShellCalls.h"

#include "platform/SharedInstances.h"

namespace {

[[maybe_unused]] const bool kRequestShellCallsResetRegistered =
    platform::SharedInstances::registerReset("ZVRequestShellCalls", platform::ResetStage::Shell, &ZVRequestShellCalls::reset);

}  // namespace

void ZVRequestShellCalls::callType2Refresh(const std::string& refreshURL) {
    call(&ZVRequestShellCalls::type2Refresh,
         "[NETWORK_STATE] type2Refresh is not provided; the page's refresh was not started", refreshURL);
}

void ZVRequestShellCalls::callVersionUpdate(const platform::Json& appInfo) {
    call(&ZVRequestShellCalls::versionUpdate,
         "[NETWORK_STATE] versionUpdate is not provided; the version announcement was not handed on", appInfo);
}
