#pragma once

#include "CParamManager.h"
#include "ParamProgramme.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CCPFileIO;

// The per-preset text file "Parametres": three header lines, the preset's attributes as "@ATTR"
// lines, then one line of key name and value per parameter. Scrambled values take four lines
// (key name and one encoded integer each), and each motion-recorder curve a line with its point
// count followed by one line per point.
//
// Values are written and read with "." as the decimal separator whatever the process locale:
// numbers are formatted by std::to_chars and parsed by velmont_atof, neither of which looks at
// the locale.
class PresetTextFile
{
public:
    static constexpr int kCurvePoints = ParamMotionRecorder::kPoints;
    static constexpr int kTokenSize = 512;  // longest token kept; a longer one is cut

    struct Names
    {
        const char* bank = "";
        const char* subBank = "";
        const char* preset = "";
    };
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // The whole file as text. Non-finite values are written as the parameter's default (a curve
    // point as 0.0), so every number in the file is one the reader can parse.
    static std::string Format(const ParamProgramme& record, const CParamManager& manager, const Names& names,
                              const Attributes& attributes);
    // Writes Format's text into a file open for writing; the file's write status.
    static int Write(CCPFileIO* file, const ParamProgramme& record, const CParamManager& manager, const Names& names,
                     const Attributes& attributes);

    // Takes the text after an "@ATTR" token; a negative answer stops the reading (a text without
    // "="). Absent: the token is skipped.
    using AttributeSink = std::function<int(const char* text)>;

    // Reads a file open for reading into record, by key name, until a token cannot be read. Values
    // not in the file keep what record holds (the caller sets defaults first). A non-finite value
    // takes its parameter's default; values outside 0..1 are kept, as many fields hold them. A
    // curve count is clamped to 0..384. Answers the number of values stored.
    static int Read(CCPFileIO* file, ParamProgramme& record, const CParamManager& manager,
                    const AttributeSink& attributes = {});
};
