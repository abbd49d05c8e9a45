#include <gtest/gtest.h>

#include "protocol/Frame.h"

using orvel::protocol::Decoder;
using orvel::protocol::Frame;

TEST(Frame, RoundTripAndResyncAfterGarbage) {
    Frame f{1, 0x10, 7, 0, {1, 2, 3}};
    std::vector<uint8_t> wire = {0x00, 0xA5, 0x13};
    orvel::protocol::encode(f, wire);
    Decoder d;
    d.feed(wire);
    Frame out;
    ASSERT_TRUE(d.next(out));
    EXPECT_EQ(out.command, 0x10);
    EXPECT_EQ(out.sequence, 7);
    EXPECT_EQ(out.payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(d.droppedBytes(), 3u);
    EXPECT_FALSE(d.next(out));
}
