#include "PresetMapBuilder.h"

#include "ISoundMapSupport.h"
#include "KleoMessageThread.h"

#include <utility>

PresetMapBuilder::PresetMapBuilder(ISoundMapSupport* support, juce::Component* centreAround)
    : juce::ThreadWithProgressWindow("busy...", true, true, kCancelWait, "Cancel", centreAround),
      m_job(support, *this)
{
    // A dark track with a mid-green fill, so that the percentage printed over both stays legible
    // in the sound map's dark colours.
    for (auto* child : getAlertWindow()->getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*>(child))
        {
            bar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(22, 23, 23));
            bar->setColour(juce::ProgressBar::foregroundColourId, juce::Colour(60, 110, 70));
        }
}

// A launched builder's entry in the plug-in's list of background work. The plug-in may end it
// from any thread; the builder itself goes on the message thread, either by itself once its
// thread has ended or here.
class PresetMapBuilder::SignIn : public ISoundMapSupport::BackgroundWork
{
public:
    SignIn(PresetMapBuilder* builder, ISoundMapSupport* support) : m_builder(builder), m_support(support) {}

    void end() override
    {
        {
            // The builder cannot go meanwhile: its destructor waits for this lock.
            std::lock_guard<std::mutex> hold(m_lock);
            m_support = nullptr;
            if (m_builder == nullptr)
                return;
            m_builder->signalThreadShouldExit();
            m_builder->waitForThreadToExit(-1);
        }
        // The thread is over; the builder goes without telling anyone (its caller's objects may
        // be on their way out with the plug-in). When its window's timer got there first, it has
        // finished and deleted itself already.
        KleoMessageThread::runOnMessageThread([this] {
            PresetMapBuilder* builder = nullptr;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                std::swap(builder, m_builder);
            }
            if (builder != nullptr)
            {
                builder->m_finished = nullptr;
                delete builder;
            }
        });
    }

    // From the builder's destructor: answers the support to sign out from, if still signed in.
    ISoundMapSupport* leave(const PresetMapBuilder* builder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_builder == builder)
            m_builder = nullptr;
        return std::exchange(m_support, nullptr);
    }

private:
    std::mutex m_lock;
    PresetMapBuilder* m_builder;
    ISoundMapSupport* m_support;
};

PresetMapBuilder::~PresetMapBuilder()
{
    if (m_signIn != nullptr)
        if (ISoundMapSupport* support = m_signIn->leave(this))
            support->removeBackgroundWork(m_signIn.get());
    // The base would stop the thread too, but the job calls back into this object.
    stopThread(kCancelWait);
    cancelPendingUpdate();
}

PresetMapBuilder* PresetMapBuilder::launch(ISoundMapSupport* support, Finished finished, juce::Component* centreAround)
{
    auto* builder = new PresetMapBuilder(support, centreAround);
    builder->m_ownsItself = true;
    builder->m_finished = std::move(finished);
    if (support != nullptr)
    {
        builder->m_signIn = std::make_shared<SignIn>(builder, support);
        support->addBackgroundWork(builder->m_signIn);
    }
    builder->launchThread(kPriority);
    return builder;
}

void PresetMapBuilder::run()
{
    m_job.run();
}

bool PresetMapBuilder::startNewStep(int step)
{
    return m_job.startNewStep(step);
}

void PresetMapBuilder::showStep(double progress, const std::string& text)
{
    showProgress(progress);
    setStatusMessage(juce::String::fromUTF8(text.c_str()));
    std::lock_guard<std::mutex> hold(m_shownLock);
    m_shown.emplace_back(progress, text);
}

void PresetMapBuilder::showProgress(double progress)
{
    m_posted.store(progress, std::memory_order_relaxed);
    triggerAsyncUpdate();
}

void PresetMapBuilder::handleAsyncUpdate()
{
    setProgress(m_posted.load(std::memory_order_relaxed));
}

std::vector<std::pair<double, std::string>> PresetMapBuilder::getShownSteps() const
{
    std::lock_guard<std::mutex> hold(m_shownLock);
    return m_shown;
}

double PresetMapBuilder::getProgressShown() const
{
    std::lock_guard<std::mutex> hold(m_shownLock);
    return m_shown.empty() ? 0.0 : m_shown.back().first;
}

void PresetMapBuilder::threadComplete(bool userPressedCancel)
{
    // The thread has ended (the window waited for it), so the outcome is complete.
    handleAsyncUpdate();
    if (m_finished)
        m_finished(m_job.getOutcome(), userPressedCancel);
    if (m_ownsItself)
        delete this;  // the window's timer touches nothing after this call
}
