/*
 * Scales inputs by amounts on a grid of rows and voices, each cell writing to its own output
 * buffer. Init carves all the buffers out of one allocation, Parametrage stores target amounts and
 * voice states, and Gestion then renders the grid once per block. A row is computed only while
 * someone holds one of its outputs: GetAdrOutput switches it on, and the release that brings its
 * user count to zero switches it off. The next Gestion then clears that row once.
 */
#include "CMatrice.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr long kDefaultBlock = 44;
constexpr long kDefaultHistory = 12;

// Out-of-range indices land on the nearest edge, so row -3 addresses row 0 and no caller can index
// outside the grid.
long ClampRow(long row) { return std::clamp<long>(row, 0, CMatrice::kRows - 1); }
long ClampVoice(long voice) { return std::clamp<long>(voice, 0, CMatrice::kMaxVoices - 1); }
} // namespace

long CMatrice::Init(const ParamMatrice* record, long code, long rate)
{
    Fin();

    voiceCount_ = kMaxVoices;
    blockLength_ = kDefaultBlock;
    historyLength_ = kDefaultHistory;
    if (code == kCodeVoiceCount && record)
    {
        voiceCount_ = std::clamp<long>(static_cast<long>(record->voiceCount), 0, kMaxVoices);
        // A constant input writes samples[0] and samples[-1], so both parts hold one at least.
        blockLength_ = std::max<long>(1, static_cast<long>(record->blockLength));
        historyLength_ = std::max<long>(1, static_cast<long>(record->historyLength));
    }
    bufferLength_ = blockLength_ + historyLength_;

    sampleRate_ = rate > 0 ? static_cast<float>(rate) : 44100.0f;
    inverseSampleRate_ = 1.0f / sampleRate_;
    // A 0.03 x 0.1 ms time constant is far below one block: in single precision the
    // coefficient is exactly 1, so an amount change lands in full at the next block.
    amountCoef_ = kleo::OnePoleCoefficientFloat(0.03f * sampleRate_ * 0.0001f, static_cast<float>(blockLength_));

    std::fill(std::begin(rowOn_), std::end(rowOn_), 0L);
    // Outputs obtained before a new Init no longer count: a row stays off until GetAdrOutput is
    // called for it again.
    std::fill(std::begin(rowUsers_), std::end(rowUsers_), 0L);
    std::fill(std::begin(rowClearPending_), std::end(rowClearPending_), 0L);

    // Sized for kMaxVoices rather than voiceCount_, so Parametrage can raise the voice count later
    // without reallocating.
    const std::size_t total = static_cast<std::size_t>(kRows) * kMaxVoices * bufferLength_;
    storage_ = new (std::nothrow) float[total]();
    if (!storage_)
    {
        Fin();
        return 1;
    }

    for (int row = 0; row < kRows; ++row)
    {
        for (int v = 0; v < kMaxVoices; ++v)
        {
            Cell& cell = cells_[row][v];
            cell = Cell{};
            // Each cell owns bufferLength_ floats with the history in front. With 44 + 12, voice 2
            // of row 0 starts at float 112 and its samples[0] is float 124, which makes
            // samples[-12] the lowest valid index.
            float* buffer = storage_ + (static_cast<std::size_t>(row) * kMaxVoices + v) * bufferLength_;
            cell.output.constant = 1;
            cell.output.controller = 0;
            cell.output.samples = buffer + historyLength_;
            cell.output.history = historyLength_;
            cell.output.length = blockLength_;
            cell.output.kind = BufferAudio::kSamples;
        }
    }
    return 0;
}

long CMatrice::Parametrage(const ParamMatrice* record, long code)
{
    if (!record)
        return 0;
    switch (code)
    {
    // Only the target changes here; RenderCell moves the amount in use towards it at the next
    // block in which the cell is rendered.
    case kCodeAmount:
        cells_[ClampRow(static_cast<long>(record->row))][ClampVoice(static_cast<long>(record->voiceIndex))]
            .target = record->amount;
        break;
    case kCodeVoiceState:
    {
        // The state is copied into every row because Gestion tests each cell on its own.
        const long v = ClampVoice(static_cast<long>(record->voiceIndex));
        for (auto& row : cells_)
            row[v].voiceState = static_cast<long>(record->voiceState);
        break;
    }
    case kCodeVoiceCount:
        voiceCount_ = std::clamp<long>(static_cast<long>(record->voiceCount), 0, kMaxVoices);
        break;
    default:
        break;
    }
    return 0;
}

BufferAudio* CMatrice::GetAdrOutput(long row, long voice)
{
    row = ClampRow(row);
    // Users are counted per row, not per voice: two voices taken from one row need two releases
    // before it stops.
    ++rowUsers_[row];
    rowOn_[row] = 1;
    // Armed while the row is in use, but acted on only once Gestion finds the row off.
    rowClearPending_[row] = 1;
    return &cells_[row][ClampVoice(voice)].output;
}

void CMatrice::LibereAdrOutput(long row, long voice)
{
    row = ClampRow(row);
    if (rowUsers_[row] > 0)
        --rowUsers_[row];
    if (rowUsers_[row] < 1)
        rowOn_[row] = 0;
}

long CMatrice::SetAdrBufferInput(long row, BufferAudio* source, long voice, long key)
{
    // The source is borrowed and read at every rendered block, so it must outlive the connection.
    // A second call replaces the first source; nothing is summed.
    cells_[ClampRow(row)][ClampVoice(voice)].input = source;
    return 0;
}

void CMatrice::LibereAdrInput(long row, long voice, long key)
{
    cells_[ClampRow(row)][ClampVoice(voice)].input = nullptr;
}

void CMatrice::ZeroCell(Cell& cell)
{
    // Covers the history as well as the block, so a reader looking back finds silence too.
    std::fill(cell.output.samples - historyLength_, cell.output.samples + blockLength_, 0.0f);
}

void CMatrice::RenderCell(Cell& cell)
{
    // One-pole step towards the target: with a coefficient of 1, going from 0.2 to 0.8 gives 0.2 -
    // (0.2 - 0.8) = 0.8 at once.
    float amount = cell.amount - (cell.amount - cell.target) * amountCoef_;
    if (std::fabs(amount) < 1e-20f || !std::isfinite(amount))
        amount = 0.0f;   // denormals and a poisoned target would otherwise stick
    cell.amount = amount;

    float* out = cell.output.samples;
    const BufferAudio* in = cell.input;
    if (!in || !in->samples)
    {
        out[0] = 0.0f;
        out[-1] = 0.0f;
    }
    else if (in->constant)
    {
        cell.output.constant = 1;
        // Just the current value and the one before it are written; the constant flag tells
        // readers that the rest of the block does not follow.
        out[0] = out[-1] = in->samples[0] * amount;
    }
    else
    {
        cell.output.constant = 0;
        // Readers may look back up to G samples: keep the end of the previous block in front.
        std::memmove(out - historyLength_, out + blockLength_ - historyLength_,
                     static_cast<std::size_t>(historyLength_) * sizeof(float));
        // A foreign record shorter than our block gives what it has; the rest is silence.
        const long n = std::min<long>(blockLength_, std::max<int64_t>(0, in->length));
        const float* src = in->samples;
        for (long k = 0; k < n; ++k)
            out[k] = src[k] * amount;
        std::fill(out + n, out + blockLength_, 0.0f);
    }
    // Records that the buffer holds signal, which Gestion uses to silence it once when the voice
    // stops.
    cell.active = 1;
}

void CMatrice::Gestion()
{
    if (!storage_)
        return;
    for (int row = 0; row < kRows; ++row)
    {
        if (rowOn_[row])
        {
            for (long v = 0; v < voiceCount_; ++v)
            {
                Cell& cell = cells_[row][v];
                if (cell.voiceState == kVoiceSounding)
                    RenderCell(cell);
                else if (cell.active)
                {
                    // Dropping the flag limits the clearing to the first block after the voice
                    // stops; later blocks skip the cell.
                    cell.active = 0;
                    ZeroCell(cell);
                }
            }
        }
        else if (rowClearPending_[row])
        {
            rowClearPending_[row] = 0;
            // Clears all kMaxVoices cells, including those above the current voice count, which
            // may hold output from when the count was higher.
            for (Cell& cell : cells_[row])
                ZeroCell(cell);
        }
    }
}

void CMatrice::ChgtFreq(float sampleRate)
{
    // Zero, negative, infinite or NaN rates are ignored and the previous rate stays in force.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    sampleRate_ = sampleRate;
    inverseSampleRate_ = 1.0f / sampleRate;
}

void CMatrice::Fin()
{
    delete[] storage_;
    storage_ = nullptr;
    // The cells' output records point into the storage just freed, so they are reset with it; this
    // also drops the inputs, amounts and voice states.
    for (auto& row : cells_)
        for (Cell& cell : row)
            cell = Cell{};
    std::fill(std::begin(rowOn_), std::end(rowOn_), 0L);
}

long CMatrice::IsRowOn(long row) const { return rowOn_[ClampRow(row)]; }

float CMatrice::GetAmount(long row, long voice) const { return cells_[ClampRow(row)][ClampVoice(voice)].amount; }
