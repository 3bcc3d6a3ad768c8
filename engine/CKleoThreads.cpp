// The engine's thread policy: how commands from any thread reach the engine without a lock
// on the render thread. See the class comment in CKleo.h.
#include "CKleo.h"

#include <algorithm>
#include <chrono>

namespace
{
// The engine whose RenderScope the calling thread is in, if any.
thread_local const CKleo* t_renderScope = nullptr;
} // namespace

bool CKleo::OnRenderThread() const
{
    return m_renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool CKleo::MustNotWait() const
{
    return t_renderScope == this || m_engagedBy.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

namespace
{
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void CKleo::SetClockForTest(int64_t (*clock)())
{
    m_clock = clock;
}

void CKleo::NoteRenderEntry()
{
    // Only the render thread writes these; other threads read them to tell a live render
    // thread from a stopped one. The gap peak decays slowly, so one long stall fades away.
    const int64_t now = m_clock != nullptr ? m_clock() : steadyNanoseconds();
    const int64_t last = m_lastRenderNs.load(std::memory_order_relaxed);
    if (last != 0 && now > last)
    {
        const int64_t gap = std::min(now - last, kStaleMaximumNs / 4);
        const int64_t peak = m_renderGapNs.load(std::memory_order_relaxed);
        m_renderGapNs.store(std::max(gap, peak - peak / 64), std::memory_order_relaxed);
    }
    m_lastRenderNs.store(now, std::memory_order_release);
}

bool CKleo::RenderIsLive() const
{
    const int64_t last = m_lastRenderNs.load(std::memory_order_acquire);
    if (last == 0)
        return false;
    const int64_t now = m_clock != nullptr ? m_clock() : steadyNanoseconds();
    const int64_t limit = std::max(kStaleMinimumNs, 4 * m_renderGapNs.load(std::memory_order_relaxed));
    return now - last <= limit;
}

CKleo::RenderScope::RenderScope(CKleo& engine) : m_previous(t_renderScope)
{
    engine.m_renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    t_renderScope = &engine;
}

CKleo::RenderScope::~RenderScope()
{
    t_renderScope = m_previous;
}

CKleo::Engage CKleo::TryEngage()
{
    const auto me = std::this_thread::get_id();
    if (m_engagedBy.load(std::memory_order_relaxed) == me)
    {
        ++m_renderDepth;
        return Engage::kEngaged;
    }
    // Only one thread at a time may be inside the engine on the render side: two threads that
    // each take themselves for the render thread (a host changing its audio thread, a thread
    // that rendered once) must never run commands or blocks side by side.
    std::thread::id nobody{};
    if (!m_engagedBy.compare_exchange_strong(nobody, me, std::memory_order_seq_cst))
        return Engage::kOtherRenderer;
    // Dekker-style hand-shake with AcquireExclusive: each side announces itself and then
    // looks at the other, both sequentially consistent, so at most one of them goes on.
    if (m_exclusive.load(std::memory_order_seq_cst) != 0)
    {
        m_engagedBy.store(std::thread::id{}, std::memory_order_release);
        return Engage::kHeldExclusive;
    }
    m_renderDepth = 1;
    DrainCommands();
    return Engage::kEngaged;
}

bool CKleo::RenderEnter()
{
    // A block claims the render thread for the calling thread, even one that renders silence.
    const auto me = std::this_thread::get_id();
    if (m_engagedBy.load(std::memory_order_relaxed) != me)
    {
        m_renderThread.store(me, std::memory_order_relaxed);
        NoteRenderEntry();
    }
    return TryEngage() == Engage::kEngaged;
}

void CKleo::RenderLeave()
{
    if (--m_renderDepth == 0)
        m_engagedBy.store(std::thread::id{}, std::memory_order_release);
}

void CKleo::AcquireExclusive()
{
    const auto me = std::this_thread::get_id();
    if (m_exclusiveOwner.load(std::memory_order_relaxed) == me)
    {
        ++m_exclusiveDepth;
        return;
    }
    m_exclusiveMutex.lock();
    m_exclusiveOwner.store(me, std::memory_order_relaxed);
    m_exclusiveDepth = 1;
    m_exclusive.fetch_add(1, std::memory_order_seq_cst);
    // The render thread finishes the block it is in (44 samples) and then stays out.
    while (m_engagedBy.load(std::memory_order_seq_cst) != std::thread::id{})
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    DrainCommands();
}

void CKleo::ReleaseExclusive()
{
    if (--m_exclusiveDepth > 0)
        return;
    m_exclusiveOwner.store(std::thread::id{}, std::memory_order_relaxed);
    m_exclusive.fetch_sub(1, std::memory_order_seq_cst);
    m_exclusiveMutex.unlock();
}

void CKleo::DrainCommands()
{
    Command c;
    while (m_commands.pop(c))
        Execute(c);
}

void CKleo::Submit(const Command& c)
{
    const auto me = std::this_thread::get_id();
    if (m_exclusiveOwner.load(std::memory_order_relaxed) == me)
    {
        Execute(c);
        return;
    }
    const bool mustNotWait = MustNotWait();
    if (mustNotWait || m_renderThread.load(std::memory_order_relaxed) == me)
    {
        const Engage engage = TryEngage();
        if (engage == Engage::kEngaged)
        {
            Execute(c);
            RenderLeave();
            return;
        }
        // An audio callback never waits: its command goes to the queue for the next block, and
        // is dropped only when even the render thread's reserve is used up. A thread that merely
        // rendered last is not in a callback now, so it may take the other threads' road.
        if (mustNotWait)
        {
            if (!m_commands.push(c))
                m_droppedCommands.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    if (RenderIsLive() && m_commands.push(c, kRenderReserve))
        return;
    AcquireExclusive();
    Execute(c);
    ReleaseExclusive();
}

CKleo::ExclusiveSection::ExclusiveSection(CKleo& engine) : m_engine(engine), m_owner(!engine.MustNotWait())
{
    if (m_owner)
        m_engine.AcquireExclusive();
}

CKleo::ExclusiveSection::~ExclusiveSection()
{
    if (m_owner)
        m_engine.ReleaseExclusive();
}

bool CKleo::TryRunHeld(void (*work)(void* context), void* context)
{
    if (!MustNotWait())
    {
        ExclusiveSection hold(*this);
        work(context);
        return true;
    }
    if (TryEngage() != Engage::kEngaged)
        return false;
    work(context);
    RenderLeave();
    return true;
}

void CKleo::Execute(const Command& c)
{
    switch (c.kind)
    {
    case Command::kParametrage:
    {
        ParamKleo p = c.param;
        ApplyParametrage(&p, c.code);
        break;
    }
    case Command::kConnect: ApplyConnection(c.a, c.b, c.c); break;
    case Command::kDisconnect: ApplyDisconnection(c.a, c.b, c.c); break;
    case Command::kReStart: ApplyReStart(); break;
    case Command::kPanic: ApplyPanic(); break;
    case Command::kFormantPos: m_formant->SetPointCoordonates(static_cast<int>(c.a), c.x, c.y); break;
    case Command::kFormantX: m_formant->SetPointX(static_cast<int>(c.a), c.x); break;
    case Command::kFormantY: m_formant->SetPointY(static_cast<int>(c.a), c.x); break;
    case Command::kFormantState: m_formant->SetEtat(static_cast<int>(c.a)); break;
    case Command::kFormantQ: m_formant->GetFormantFilter()->SetQ(c.x); break;
    case Command::kFormantDryWet: m_formant->GetFormantFilter()->SetDryWet(c.x); break;
    case Command::kFormantLfoState: m_formant->SetLfoState(c.x); break;
    case Command::kFormantLfoRate: m_formant->SetLfoRate(c.x); break;
    case Command::kCurvePtr: m_curves[c.a] = c.ptr; break;
    case Command::kRecorderSection: m_recordersOn = c.x > 0.5f; break;
    case Command::kRecorderWrite: m_recorders[c.a]->SetWriteMode(c.x); break;
    case Command::kRecorderLoop: m_recorders[c.a]->SetLoop(c.x > 0.5f); break;
    case Command::kRecorderAmount: m_recorders[c.a]->SetAmount(c.x); break;
    case Command::kRecorderSpeed: m_recorders[c.a]->SetSpeed(c.x); break;
    case Command::kRecorderQuant: m_recorders[c.a]->SetQuantValue(c.x); break;
    case Command::kRecorderLocator: m_recorders[c.a]->SetLocatorPos(static_cast<int>(c.b), c.x); break;
    case Command::kValueToWrite:
        for (auto* r : m_recorders)
            r->SetValueToWrite(static_cast<int>(c.a), c.x);
        break;
    }
}
