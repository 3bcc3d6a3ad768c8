#include "PresetMapBuilder.h"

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

PresetMapBuilder::~PresetMapBuilder()
{
    // The base would stop the thread too, but the job calls back into this object.
    stopThread(kCancelWait);
}

PresetMapBuilder* PresetMapBuilder::launch(ISoundMapSupport* support, Finished finished, juce::Component* centreAround)
{
    auto* builder = new PresetMapBuilder(support, centreAround);
    builder->m_ownsItself = true;
    builder->m_finished = std::move(finished);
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
    setProgress(progress);
    setStatusMessage(juce::String::fromUTF8(text.c_str()));
    std::lock_guard<std::mutex> hold(m_shownLock);
    m_shown.emplace_back(progress, text);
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
    if (m_finished)
        m_finished(m_job.getOutcome(), userPressedCancel);
    if (m_ownsItself)
        delete this;  // the window's timer touches nothing after this call
}
