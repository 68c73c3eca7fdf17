#pragma once
// The progress line of a headless launch: what is done of what while the design and the content
// download. On a terminal the line is rewritten in place; elsewhere (a pipe, a file, a CI log)
// each stage gets one line, written when the launch leaves it.

#include <functional>
#include <string>

namespace app {

// The stages of a launch, in the order a launch passes them.
enum class LaunchStage { LaunchRequests = 0, Templates = 1, Content = 2, HomePage = 3 };

std::string launchStageName(LaunchStage stage);

// One look at the launch. A total below 0 means "not known yet".
struct ProgressReading {
    LaunchStage stage = LaunchStage::LaunchRequests;
    int templatesDone = 0;
    int templatesTotal = -1;
    int resourcesDone = 0;
    int resourcesTotal = -1;
    int categoriesDone = 0;
    int categoriesTotal = -1;
    int images = 0;
    // The pictures of the preload run: done of total (a total below 0: no run).
    int imagesTotal = -1;
};

// "templates 12/30, resources 4/10, content 3/8, images 5": the parts known so far.
std::string describeProgress(const ProgressReading& reading);

class LaunchProgress {
public:
    // `write` receives raw text (with "\r" and "\n" as they should appear).
    LaunchProgress(std::function<void(const std::string&)> write, bool terminal);

    // A new reading. The stage never moves back: a reading of an earlier stage counts as the
    // stage already reached.
    void update(ProgressReading reading);
    // The launch has ended: the terminal line is closed, the last stage's line written.
    void finish();

    LaunchStage stage() const { return last_.stage; }

private:
    std::string lineFor(const ProgressReading& reading) const;

    std::function<void(const std::string&)> write_;
    bool terminal_;
    bool started_ = false;
    bool finished_ = false;
    ProgressReading last_;
    std::string shown_;  // the text now on the terminal line
};

}  // namespace app
