/*
 * Turns successive readings of a launch into progress text for the write callback. update()
 * compares each reading with last_, writes what is due and stores it there; finish() closes the
 * output and turns later calls of both into no-ops. A terminal gets a rewrite whenever the text
 * differs, other output one line per stage left.
 */
#include "LaunchProgress.h"

#include <utility>

namespace app {

namespace {

std::string part(const char* name, int done, int total) {
    std::string text = std::string(name) + " " + std::to_string(done);
    // A done count above the total raises the total, so 5 of 3 reads "5/5"; a negative total
    // leaves the count alone.
    if (total >= 0) text += "/" + std::to_string(total < done ? done : total);
    return text;
}

}  // namespace

std::string launchStageName(LaunchStage stage) {
    switch (stage) {
        case LaunchStage::LaunchRequests: return "launch requests";
        case LaunchStage::Templates: return "templates";
        case LaunchStage::Content: return "content";
        case LaunchStage::HomePage: return "home page";
    }
    return "launch";
}

std::string describeProgress(const ProgressReading& r) {
    std::string text = part("templates", r.templatesDone, r.templatesTotal);
    if (r.resourcesTotal > 0 || r.resourcesDone > 0) text += ", " + part("resources", r.resourcesDone, r.resourcesTotal);
    text += ", " + part("content", r.categoriesDone, r.categoriesTotal);
    text += ", " + (r.imagesTotal >= 0 ? part("images", r.images, r.imagesTotal) : "images " + std::to_string(r.images));
    return text;
}

LaunchProgress::LaunchProgress(std::function<void(const std::string&)> write, bool terminal)
    : write_(std::move(write)), terminal_(terminal) {}

std::string LaunchProgress::lineFor(const ProgressReading& reading) const {
    return launchStageName(reading.stage) + ": " + describeProgress(reading);
}

void LaunchProgress::update(ProgressReading reading) {
    if (finished_) return;
    // Just the stage is raised; the counts stay those of the new reading, even if lower.
    if (started_ && reading.stage < last_.stage) reading.stage = last_.stage;
    const bool stageLeft = started_ && reading.stage != last_.stage;
    if (terminal_) {
        const std::string line = lineFor(reading);
        if (line != shown_) {
            // Pad over the rest of a longer line that was there before.
            std::string text = "\r" + line;
            if (shown_.size() > line.size()) text += std::string(shown_.size() - line.size(), ' ');
            write_(text);
            shown_ = line;
        }
    } else if (stageLeft) {
        // The stage being left is reported with the previous reading's counts, since the new
        // reading already belongs to a later stage.
        write_(lineFor(last_) + "\n");
        // Stages passed between two readings still get their line, with what was done by then.
        for (int s = static_cast<int>(last_.stage) + 1; s < static_cast<int>(reading.stage); ++s) {
            ProgressReading passed = reading;
            passed.stage = static_cast<LaunchStage>(s);
            write_(lineFor(passed) + "\n");
        }
    }
    // Stored even when nothing was written, so the next stage change or finish() has the latest
    // counts.
    last_ = reading;
    started_ = true;
}

void LaunchProgress::finish() {
    if (finished_) return;
    finished_ = true;
    if (!started_) return;
    if (terminal_) write_("\n");
    else write_(lineFor(last_) + "\n");
}

}  // namespace app
