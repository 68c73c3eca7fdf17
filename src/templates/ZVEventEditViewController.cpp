/*
 * Makes the editor with `new`, since make_shared cannot reach its private constructor.
 */
#include "templates/ZVEventEditViewController.h"

std::shared_ptr<ZVEventEditViewController> ZVEventEditViewController::create() {
    return std::shared_ptr<ZVEventEditViewController>(new ZVEventEditViewController());
}
