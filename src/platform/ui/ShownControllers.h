#pragma once
// The bookkeeping of a kind of modal controller the GUI draws and headless tests answer: the
// living controllers (so a delegate that goes away can be taken off all of them), those on screen
// in order, the presenter the GUI installed, and the answers tests queued for the next ones shown.
//
// Main thread only.

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

template <class Controller, class Presenter, class Answer>
class ShownControllers {
public:
    void born(Controller* controller) { living_.push_back(controller); }
    void died(Controller* controller) { living_.erase(std::remove(living_.begin(), living_.end(), controller), living_.end()); }
    template <class Visit>
    void forEachLiving(Visit visit) const {
        for (Controller* controller : living_) visit(*controller);
    }

    void shown(std::shared_ptr<Controller> controller) { visible_.push_back(std::move(controller)); }
    void hidden(const std::shared_ptr<Controller>& controller) {
        visible_.erase(std::remove(visible_.begin(), visible_.end(), controller), visible_.end());
    }
    const std::vector<std::shared_ptr<Controller>>& visible() const { return visible_; }
    std::shared_ptr<Controller> top() const { return visible_.empty() ? nullptr : visible_.back(); }

    Presenter* presenter() const { return presenter_; }
    void setPresenter(Presenter* presenter) { presenter_ = presenter; }

    void queue(Answer answer) { queued_.push_back(std::move(answer)); }
    std::optional<Answer> nextAnswer() {
        if (queued_.empty()) return std::nullopt;
        Answer answer = std::move(queued_.front());
        queued_.pop_front();
        return answer;
    }

    // Forgets the shown controllers (each told through `forget`) and the queued answers.
    template <class Forget>
    void reset(Forget forget) {
        for (auto& controller : visible_) forget(*controller);
        visible_.clear();
        queued_.clear();
    }

private:
    std::vector<std::shared_ptr<Controller>> visible_;
    std::vector<Controller*> living_;
    std::deque<Answer> queued_;
    Presenter* presenter_ = nullptr;
};

}  // namespace platform
