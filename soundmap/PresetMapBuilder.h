#pragma once

#include "MapBuildJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ISoundMapSupport;

// Rebuilds the sound map (MapBuildJob) on a background thread under a modal progress window titled
// "busy..." with a bar, the step's text and a "Cancel" button.
//
// Threads. The window and every call here belong to the GUI library's message thread, which is
// the host's GUI thread while the editor is open. The job runs on the builder's own thread and
// reaches the window only through its posted progress and setStatusMessage, which the message
// thread shows; the walk reads presets beside the instance, so the editor hears nothing of it.
// Start the build with launchThread (the host keeps its event loop) and take the result in
// threadComplete or the finished callback, on the message thread; runThread blocks the calling
// thread in a modal loop for the whole build.
//
// Cancelling never kills the thread: the window waits for the job, which stops at its next
// preset, step or picture row. The bar moves with the walk: the job's thread posts its progress,
// and the message thread hands it to the bar.
//
// A launched build signs in with the plug-in (ISoundMapSupport::addBackgroundWork) for its
// length. When the plug-in goes while it runs, the plug-in ends it: the thread is stopped and
// joined, and the builder deleted on the message thread without its finished call, all before
// the instance and the GUI library are torn down. Closing only the editor leaves it running.
class PresetMapBuilder : public juce::ThreadWithProgressWindow, private MapBuildJob::Progress, private juce::AsyncUpdater
{
public:
    // Told on the message thread once the thread has ended; userPressedCancel as threadComplete.
    using Finished = std::function<void(const MapBuildOutcome&, bool userPressedCancel)>;

    // No time limit for the thread to stop after a cancel: the window waits.
    static constexpr int kCancelWait = -1;
    static constexpr auto kPriority = juce::Thread::Priority::normal;

    explicit PresetMapBuilder(ISoundMapSupport* support, juce::Component* centreAround = nullptr);
    ~PresetMapBuilder() override;

    // Starts a builder that owns itself: it shows its window, runs the job and, once finished,
    // calls `finished` and deletes itself. The support must outlive the build.
    static PresetMapBuilder* launch(ISoundMapSupport* support, Finished finished,
                                    juce::Component* centreAround = nullptr);

    void setFinished(Finished finished) { m_finished = std::move(finished); }

    void run() override;
    // False, doing nothing, once the thread was asked to stop; else shows the step's progress
    // (step x 0.25) and text.
    bool startNewStep(int step);

    // The outcome of the job (read it after the thread ended).
    const MapBuildOutcome& getOutcome() const { return m_job.getOutcome(); }
    // Every step text shown, in order, with its progress (any thread).
    std::vector<std::pair<double, std::string>> getShownSteps() const;
    double getProgressShown() const;

protected:
    void threadComplete(bool userPressedCancel) override;

private:
    bool shouldStop() override { return threadShouldExit(); }
    void showStep(double progress, const std::string& text) override;
    void showProgress(double progress) override;
    void handleAsyncUpdate() override;

    class SignIn;

    MapBuildJob m_job;
    Finished m_finished;
    bool m_ownsItself = false;
    // The progress the job's thread last posted; the bar takes it on the message thread.
    std::atomic<double> m_posted{0.0};
    std::shared_ptr<SignIn> m_signIn;
    mutable std::mutex m_shownLock;
    std::vector<std::pair<double, std::string>> m_shown;
};
