// Drives the RPN/NRPN decoder with arbitrary controller messages (three bytes each: controller,
// value, and a high byte that widens the value) and checks what it reports.
#include "MidiNRPNHandler.h"
#include "MidiNRPNListener.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CheckingListener : public MidiNRPNListener
{
public:
    void receivedNRPN(int number, int value) override
    {
        if (number < 0 || number > 255 * 128 + 255 || value != lastValue)
            std::abort();
    }
    void receivedPitchBendRange(int semitones) override
    {
        if (semitones < 0 || semitones > 96)
            std::abort();
    }
    int lastValue = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckingListener listener;
    MidiNRPNHandler handler(&listener);
    for (size_t i = 0; i + 3 <= size; i += 3)
    {
        const int controller = data[i];
        const int value = static_cast<int8_t>(data[i + 2]) * 256 + data[i + 1];
        listener.lastValue = value;
        const int answer = handler.handleNRPNCtrlMessage(controller, value);
        const bool mine = controller == 6 || (controller >= 98 && controller <= 101);
        if (answer != (mine ? 1 : 0))
            std::abort();
        // At most one of the two pairs is selected at any time.
        const bool rpn = !(handler.getRPNMsb() == 127 && handler.getRPNLsb() == 127);
        const bool nrpn = !(handler.getNRPNMsb() == 127 && handler.getNRPNLsb() == 127);
        if (rpn && nrpn)
            std::abort();
    }
    return 0;
}
