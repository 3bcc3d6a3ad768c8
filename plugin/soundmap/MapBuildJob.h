#pragma once

#include <array>
#include <string>

class ISoundMapSupport;

// What a rebuild of the sound map left behind.
struct MapBuildOutcome
{
    int presets = 0;            // presets measured in step 0
    bool cancelled = false;     // a stop request ended the job before its end
    bool failed = false;        // something threw; `error` says what
    std::string error;
    bool cacheWritten = false;  // "presetCache.dat" replaced (only ever together with the picture)
    bool imageWritten = false;  // "mapBackground.png" replaced
    // Seconds spent in steps 0 (preset walk), 1 (scaling and cache file) and 2 (picture).
    std::array<double, 3> stepSeconds{};

    bool bothFilesWritten() const { return cacheWritten && imageWritten; }
};

// The rebuild of the sound map as a job that any thread can run, apart from its window: measure
// every preset (step 0), place them (step 1), draw the background picture and put both files in
// place together (step 2), and announce the end (step 3). PresetMapBuilder runs it on its thread
// under a progress window; tests and benchmarks run it directly.
//
// The walk reads every preset beside the instance: the plug-in plays on, unchanged, through the
// whole job. The progress moves with the walk (0 to 0.25) and stands at step x 0.25 otherwise.
// A stop request is honoured between presets, between steps and between picture rows; the
// scaling of step 1 always runs to its end. Both files are written only at the very end, each
// beside its target and then renamed into place, so a job that is stopped or fails anywhere
// leaves "presetCache.dat" and "mapBackground.png" as they were. The job says "Completed !" only
// when both files were written.
class MapBuildJob
{
public:
    // How the job reports: showStep on the job's thread; shouldStop there and, while the picture
    // is drawn, on its helper threads too.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        virtual bool shouldStop() = 0;
        virtual void showStep(double progress, const std::string& text) = 0;
        // The progress within a step (the walk's), on the job's thread.
        virtual void showProgress(double) {}
    };

    static constexpr int kSteps = 4;
    static constexpr double kProgressPerStep = 0.25;
    static const std::array<const char*, kSteps> kStepTexts;

    MapBuildJob(ISoundMapSupport* support, Progress& progress) : m_support(support), m_progress(progress) {}

    // False, showing nothing, once a stop was requested; else shows the step's progress and text.
    bool startNewStep(int step);
    // Runs the job once; never throws.
    const MapBuildOutcome& run();
    const MapBuildOutcome& getOutcome() const { return m_outcome; }

private:
    ISoundMapSupport* m_support;
    Progress& m_progress;
    MapBuildOutcome m_outcome;
};
