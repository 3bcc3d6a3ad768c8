/*
 * Drives one map rebuild on the calling thread: the preset walk fills the cache and yields feature
 * vectors, the scaling turns those into points, the points go back into the cache, and the picture
 * is drawn from the placed entries. Each stage opens with startNewStep, which doubles as the check
 * for a stop request. Every exit returns the same outcome record, reset at the start of a run, so
 * its flags tell how the job ended.
 */
#include "MapBuildJob.h"

#include "CMDSScalerEngine.h"
#include "CPresetCache.h"

#include <chrono>
#include <exception>
#include <vector>

const std::array<const char*, MapBuildJob::kSteps> MapBuildJob::kStepTexts = {
    "Analysing all presets (1-2 min.)...",
    "Placing presets on map (~10 min.)...",
    "Computing map background (~5 min.)...",
    "Completed !",
};

bool MapBuildJob::startNewStep(int step)
{
    if (m_progress.shouldStop())
        return false;
    if (step < 0 || step >= kSteps)
        return false;
    m_progress.showStep(step * kProgressPerStep, kStepTexts[static_cast<std::size_t>(step)]);
    return true;
}

const MapBuildOutcome& MapBuildJob::run()
{
    m_outcome = MapBuildOutcome{};
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); };
    const CPresetCache::KeepGoing keepGoing = [this] { return !m_progress.shouldStop(); };

    try
    {
        CPresetCache cache;
        std::vector<MapPoint> points;
        if (!startNewStep(0))
        {
            m_outcome.cancelled = true;
            return m_outcome;
        }
        auto started = Clock::now();
        {
            // The vectors are freed as soon as they are placed: at thousands of presets the
            // scaling's matrices are what counts.
            CPresetCache::Features vectors;
            const bool walked = cache.buildCache(m_support, vectors, keepGoing, [this](int done, int total) {
                // The double comes first, so this is no whole-number division: 300 of 1200 presets
                // give 0.25 * 300 / 1200 = 0.0625.
                m_progress.showProgress(kProgressPerStep * done / total);
            });
            // Set before the stop check, so a cancelled walk still reports as many presets as it
            // left vectors.
            m_outcome.presets = static_cast<int>(vectors.size());
            m_outcome.stepSeconds[0] = seconds(started);
            if (!walked || !startNewStep(1))
            {
                m_outcome.cancelled = true;
                return m_outcome;
            }
            started = Clock::now();
            CMDSScalerEngine engine;
            engine.scale(points, vectors);
        }
        cache.placeEntries(points);
        m_outcome.stepSeconds[1] = seconds(started);
        if (!startNewStep(2))
        {
            m_outcome.cancelled = true;
            return m_outcome;
        }

        started = Clock::now();
        std::string picture;
        if (!cache.encodeBackImage(picture, keepGoing) || m_progress.shouldStop())
        {
            // A false answer can mean a stop or a failed encoder; asking again tells them apart. A
            // stop that arrives just after the picture is finished also lands here, before
            // saveMapFiles is reached.
            m_outcome.cancelled = m_progress.shouldStop();
            m_outcome.failed = !m_outcome.cancelled;
            if (m_outcome.failed)
                m_outcome.error = "the background picture could not be made";
            return m_outcome;
        }
        const bool saved = cache.saveMapFiles(m_support, picture);
        m_outcome.cacheWritten = m_outcome.imageWritten = saved;
        m_outcome.stepSeconds[2] = seconds(started);
        // A stop request arriving now only keeps the closing text from showing: the outcome still
        // has both files written and is not cancelled.
        if (saved)
            startNewStep(3);
        else if (m_progress.shouldStop())
            m_outcome.cancelled = true;
    }
    catch (const std::exception& e)
    {
        m_outcome.failed = true;
        m_outcome.error = e.what();
    }
    catch (...)
    {
        m_outcome.failed = true;
        m_outcome.error = "unknown failure";
    }
    return m_outcome;
}
