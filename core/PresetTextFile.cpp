#include "PresetTextFile.h"

#include "CCPFileIO.h"
#include "Encoder.h"
#include "NameToken.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const ParamProgramme& defaultRecord()
{
    static const ParamProgramme record = [] {
        ParamProgramme r{};
        r.setToDefault();
        return r;
    }();
    return record;
}

float defaultValue(const CParamManager& manager, int id)
{
    return manager.getParameter(id, &defaultRecord());
}

// "%e" as the C locale writes it (one digit, a point, six decimals, an exponent of at least two
// digits), whatever locale the process runs in.
void appendFloat(std::string& out, float value)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
    out.append(text, r.ptr);
}

void appendInt(std::string& out, int value)
{
    char text[16];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// A name or attribute text goes on one line: a line break inside it would start a line the
// reader takes for a parameter.
void appendText(std::string& out, const char* text)
{
    if (text == nullptr)
        return;
    for (const char* c = text; *c != '\0'; ++c)
        out.push_back(static_cast<unsigned char>(*c) < 32 ? ' ' : *c);
}

// The leading integer of a token: optional minus, decimal digits, saturated to 32 bits; 0 when
// the token does not start with one.
int leadingInt(const char* text)
{
    bool negative = false;
    if (*text == '-')
    {
        negative = true;
        ++text;
    }
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<int64_t>(v * 10 + (*text - '0'), int64_t(std::numeric_limits<int>::max()) + 1);
    v = negative ? -v : v;
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The number of curve points to read for a stored count: its whole part, within 0..384. The
// comparisons come first, so a NaN or a huge count never reaches the conversion.
int curveCount(float count)
{
    if (!(count >= 1.0f))
        return 0;
    if (count >= static_cast<float>(PresetTextFile::kCurvePoints))
        return PresetTextFile::kCurvePoints;
    return static_cast<int>(count);
}
}  // namespace

std::string PresetTextFile::Format(const ParamProgramme& record, const CParamManager& manager, const Names& names,
                                   const Attributes& attributes)
{
    std::string out;
    out.reserve(64 * 1024);
    out += "Nom du fichier      : ";
    appendText(out, names.bank);
    out += "\nNom de la banque    : ";
    appendText(out, names.subBank);
    out += "\nNom de l'instrument : ";
    appendText(out, names.preset);
    out += '\n';
    for (const auto& [name, value] : attributes)
    {
        out += "@ATTR ";
        appendText(out, name.c_str());
        out += '=';
        appendText(out, value.c_str());
        out += '\n';
    }

    char name[CParamManager::kKeyNameSize];
    char unit[8];
    const Encoder& encoder = Encoder::getInstance();
    auto value = [&](int id, float v) { return std::isfinite(v) ? v : defaultValue(manager, id); };

    // The host's parameters are always written plain, scrambled flag or not; the reader takes a
    // scrambled key followed by a number with a point as a plain value.
    for (long index = 0; index < CParamManager::kHostParameters; ++index)
    {
        name[0] = '\0';
        float v = 0.0f;
        manager.GetNomParametre(name, &v, index, unit, 1, &record, 0);
        if (name[0] == '\0')
            continue;
        out += name;
        out += ' ';
        appendFloat(out, value(static_cast<int>(index), v));
        out += '\n';
    }

    for (long index = 0; index <= CParamManager::kMaxId - 100; ++index)
    {
        const int id = static_cast<int>(index) + 100;
        name[0] = '\0';
        float v = 0.0f;
        const long entry = manager.GetNomParametre(name, &v, index, unit, 0, &record, 0);
        if (name[0] == '\0')
            continue;
        if (entry == CParamManager::kEntryCurve)
        {
            const float* points = record.getCurve(static_cast<int>(v) - 1);
            out += name;
            out += ' ';
            appendFloat(out, static_cast<float>(kCurvePoints));
            out += " \n";
            for (int i = 0; i < kCurvePoints; ++i)
            {
                appendFloat(out, std::isfinite(points[i]) ? points[i] : 0.0f);
                out += '\n';
            }
        }
        else if (entry == CParamManager::kEntryScrambled)
        {
            int n[4];
            encoder.encodeFloat(value(id, v), n[0], n[1], n[2], n[3]);
            for (int k = 0; k < 4; ++k)
            {
                out += name;
                out += ' ';
                appendInt(out, n[k]);
                out += '\n';
            }
        }
        else
        {
            out += name;
            out += ' ';
            appendFloat(out, value(id, v));
            out += '\n';
        }
    }
    return out;
}

int PresetTextFile::Write(CCPFileIO* file, const ParamProgramme& record, const CParamManager& manager,
                          const Names& names, const Attributes& attributes)
{
    if (file == nullptr)
        return FileIOStatus::kBadArgument;
    const std::string text = Format(record, manager, names, attributes);
    return file->Write(text.data(), 1, static_cast<int>(text.size()));
}

int PresetTextFile::Read(CCPFileIO* file, ParamProgramme& record, const CParamManager& manager,
                         const AttributeSink& attributes)
{
    if (file == nullptr)
        return 0;
    char token[kTokenSize];
    bool header = true;
    int stored = 0;
    auto store = [&](long id, float v) {
        manager.setParameter(static_cast<int>(id), std::isfinite(v) ? v : defaultValue(manager, static_cast<int>(id)),
                             &record);
        ++stored;
    };

    // Every scan consumes at least one byte or fails, so the loop ends with the data; a zero byte
    // (an empty token) ends the text too, so even a stream that never ends is left at its first.
    while (file->ScanString(token, sizeof token) == 0 && token[0] != '\0')
    {
        if (header)
        {
            if (isSkippedLineStart(token))
            {
                if (file->Gets(kTokenSize, token) != 0)
                    break;
                continue;
            }
            if (std::strcmp(token, "@ATTR") == 0)
            {
                if (file->ScanString(token, sizeof token) != 0)
                    break;
                if (attributes && attributes(token) < 0)
                    break;
                continue;
            }
            header = false;
        }

        long id = -1;
        const long type = manager.GetTypeParametre(token, &id);
        if (type == CParamManager::kTypeUnknown)
            continue;

        if (type == CParamManager::kTypePlain)
        {
            float v = 0.0f;
            if (file->ScanFloat(&v) != 0)
                break;
            store(id, v);
        }
        else if (type == CParamManager::kTypeScrambled)
        {
            if (file->ScanString(token, sizeof token) != 0)
                break;
            if (std::strchr(token, '.') != nullptr)
            {
                // Written before the value was scrambled.
                store(id, velmont_atof(token));
                continue;
            }
            int n[4] = {leadingInt(token), 0, 0, 0};
            bool complete = true;
            for (int k = 1; k < 4 && complete; ++k)
            {
                char repeated[kTokenSize];
                complete = file->ScanString(repeated, sizeof repeated) == 0 && file->ScanInt(&n[k]) == 0;
            }
            if (!complete)
                break;
            float v = 0.0f;
            Encoder::getInstance().decodeFloat(n[0], n[1], n[2], n[3], v);
            store(id, v);
        }
        else
        {
            // -2..-5: the curve of recorder 1..4.
            float* points = record.getCurve(static_cast<int>(-type) - 2);
            float count = 0.0f;
            if (file->ScanFloat(&count) != 0)
                break;
            const int n = curveCount(count);
            bool complete = true;
            for (int i = 0; i < n && complete; ++i)
            {
                float p = 0.0f;
                complete = file->ScanFloat(&p) == 0;
                if (complete)
                    points[i] = std::isfinite(p) ? p : 0.0f;
            }
            if (!complete)
                break;
            ++stored;
        }
    }
    return stored;
}
