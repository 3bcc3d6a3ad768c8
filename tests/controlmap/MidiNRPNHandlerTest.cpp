/*
 * Feeds controller messages to a MidiNRPNHandler and checks what it answers, reports and
 * remembers. Controllers 101 and 100 select an RPN, 99 and 98 an NRPN, and selecting one kind
 * resets the other pair to 127. Controller 6 then supplies the value for the current selection.
 * Each table case runs its messages in order on a fresh handler and spy, because the selection
 * persists between messages.
 */
#include "ControlMapTestSupport.h"
#include "MidiNRPNHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using kleo::test::NRPNEvent;
using kleo::test::NRPNListenerSpy;

struct Message
{
    int controller;
    int value;
    // Expected return value: 1 for a message the handler consumes, even when it reports nothing,
    // and 0 for one it does not.
    int answer;
};

struct Case
{
    const char* name;
    std::vector<Message> messages;
    std::vector<NRPNEvent> reported;
    // State after the last message: RPN MSB, RPN LSB, NRPN MSB, NRPN LSB.
    int rpnMsb, rpnLsb, nrpnMsb, nrpnLsb;
};

const NRPNEvent::Kind N = NRPNEvent::kNRPN;
const NRPNEvent::Kind B = NRPNEvent::kBendRange;

TEST(MidiNRPNHandler, StateMachine)
{
    // A reported NRPN number is MSB * 128 + LSB, so 1 and 2 give 130. An LSB that was not sent
    // counts as 127, so MSB 3 alone gives 3 * 128 + 127 = 511.
    const Case cases[] = {
        {"data entry at start does nothing but is consumed", {{6, 10, 1}}, {}, 127, 127, 127, 127},
        {"pitch-bend range", {{101, 0, 1}, {100, 0, 1}, {6, 2, 1}}, {{B, 2, 0}}, 0, 0, 127, 127},
        {"pitch-bend range clamps to 96", {{101, 0, 1}, {100, 0, 1}, {6, 120, 1}}, {{B, 96, 0}}, 0, 0, 127, 127},
        {"negative range clamps to 0", {{101, 0, 1}, {100, 0, 1}, {6, -3, 1}}, {{B, 0, 0}}, 0, 0, 127, 127},
        {"other RPNs are ignored", {{101, 0, 1}, {100, 1, 1}, {6, 64, 1}}, {}, 0, 1, 127, 127},
        {"NRPN 1/2 reports 130, twice", {{99, 1, 1}, {98, 2, 1}, {6, 64, 1}, {6, 65, 1}}, {{N, 130, 64}, {N, 130, 65}}, 127, 127, 1, 2},
        {"NRPN MSB alone selects", {{99, 3, 1}, {6, 1, 1}}, {{N, 3 * 128 + 127, 1}}, 127, 127, 3, 127},
        {"RPN MSB alone cancels the NRPN and selects nothing usable",
         {{99, 1, 1}, {98, 2, 1}, {101, 0, 1}, {6, 64, 1}}, {}, 0, 127, 127, 127},
        {"NRPN selection cancels the RPN", {{101, 0, 1}, {100, 0, 1}, {98, 4, 1}, {6, 9, 1}}, {{N, 127 * 128 + 4, 9}}, 127, 127, 127, 4},
        {"null RPN 127/127 falls through to nothing", {{101, 127, 1}, {100, 127, 1}, {6, 5, 1}}, {}, 127, 127, 127, 127},
        {"only the low eight bits are stored", {{99, 0x101, 1}, {98, 0x202, 1}, {6, 7, 1}}, {{N, 1 * 128 + 2, 7}}, 127, 127, 1, 2},
        {"other controllers are not consumed and change nothing",
         {{99, 1, 1}, {98, 2, 1}, {7, 100, 0}, {64, 127, 0}, {38, 5, 0}, {96, 1, 0}, {97, 1, 0}, {0, 3, 0}},
         {}, 127, 127, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NRPNListenerSpy spy;
        MidiNRPNHandler handler(&spy);
        for (const Message& m : c.messages)
            EXPECT_EQ(handler.handleNRPNCtrlMessage(m.controller, m.value), m.answer) << "controller " << m.controller;
        // Comparing the whole list also catches an extra report or a changed order.
        EXPECT_EQ(spy.events, c.reported);
        EXPECT_EQ(handler.getRPNMsb(), c.rpnMsb);
        EXPECT_EQ(handler.getRPNLsb(), c.rpnLsb);
        EXPECT_EQ(handler.getNRPNMsb(), c.nrpnMsb);
        EXPECT_EQ(handler.getNRPNLsb(), c.nrpnLsb);
    }
}

TEST(MidiNRPNHandler, WithoutAListenerAnswersTheSame)
{
    MidiNRPNHandler handler(nullptr);
    EXPECT_EQ(handler.handleNRPNCtrlMessage(101, 0), 1);
    EXPECT_EQ(handler.handleNRPNCtrlMessage(100, 0), 1);
    EXPECT_EQ(handler.handleNRPNCtrlMessage(6, 12), 1);
    EXPECT_EQ(handler.handleNRPNCtrlMessage(99, 0), 1);
    // Controller 99 alone has selected NRPN 0 * 128 + 127 = 127, so this data entry takes the NRPN
    // path, while the earlier one took the pitch-bend path.
    EXPECT_EQ(handler.handleNRPNCtrlMessage(6, 12), 1);
    EXPECT_EQ(handler.handleNRPNCtrlMessage(10, 12), 0);
}
} // namespace
