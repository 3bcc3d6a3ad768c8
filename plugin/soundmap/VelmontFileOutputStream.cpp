/*
 * Passes a writer's bytes straight to the open file, counting those accepted and keeping a failure
 * mark that later successful writes do not clear.
 */
#include "VelmontFileOutputStream.h"

#include "CCPFileIO.h"

#include <algorithm>
#include <limits>

void VelmontFileOutputStream::flush()
{
    if (m_file != nullptr)
        m_file->Flush();
}

juce::int64 VelmontFileOutputStream::getPosition()
{
    long position = 0;
    if (m_file != nullptr && m_file->GetPos(&position) == 0)
        return position;
    return m_written;
}

bool VelmontFileOutputStream::write(const void* data, size_t bytes)
{
    if (m_file == nullptr)
    {
        m_failed = true;
        return false;
    }
    // The file access counts in ints.
    const auto* at = static_cast<const char*>(data);
    while (bytes > 0)
    {
        // 3,000,000,000 bytes go out as 2,147,483,647 and then 852,516,353.
        const size_t piece = std::min<size_t>(bytes, static_cast<size_t>(std::numeric_limits<int>::max()));
        if (m_file->Write(at, static_cast<int>(piece), 1) != 0)
        {
            m_failed = true;
            return false;
        }
        at += piece;
        bytes -= piece;
        // Counted per piece, so a refusal midway still leaves the earlier pieces in the fallback
        // position.
        m_written += static_cast<juce::int64>(piece);
    }
    return true;
}
