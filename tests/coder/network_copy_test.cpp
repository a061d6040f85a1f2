// Copies of a network compute and learn exactly as the original, and on their own.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "coder/network_copy.h"
#include "network_bits.h"
#include "test_helpers.h"

namespace {

// Networks that have learnt a few steps, so that the last changes are not 0.
void Trained(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding) {
    encoding.Build("12-7-5");
    decoding.Build("5-7-12");
    SeedRandom(3);
    bool startRequest = true;
    TrainPass(encoding, decoding, PositionPicture(8, 6), Settings(2, 2, 4), 2, startRequest, {});
}

TEST(NetworkCopy, CopyHoldsEveryValueAndLearnsOnToTheSameBitsAsTheOriginal) {
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    Trained(encoding, decoding);
    KAVO_NETWORK encodingCopy;
    KAVO_NETWORK decodingCopy;
    encodingCopy.Build("3-3");  // what a copy replaces
    CopyNetwork(encoding, encodingCopy);
    CopyNetwork(decoding, decodingCopy);
    EXPECT_EQ(NetworkBits(encodingCopy), NetworkBits(encoding));
    EXPECT_EQ(NetworkBits(decodingCopy), NetworkBits(decoding));
    EXPECT_EQ(encodingCopy.SynapseCount, encoding.SynapseCount);
    EXPECT_EQ(encodingCopy.ShapeText, encoding.ShapeText);

    // Learning goes on with the last changes (momentum), so equal bits afterwards show
    // that the changes were copied too.
    const Picture picture = PositionPicture(8, 6);
    bool startRequest = false;
    TrainPass(encoding, decoding, picture, Settings(2, 2, 4), 1, startRequest, {});
    const NetworkBitsOf originalLearnt = NetworkBits(decoding);
    EXPECT_NE(originalLearnt, NetworkBits(decodingCopy));  // the copy is a network of its own
    TrainPass(encodingCopy, decodingCopy, picture, Settings(2, 2, 4), 1, startRequest, {});
    EXPECT_EQ(NetworkBits(encodingCopy), NetworkBits(encoding));
    EXPECT_EQ(NetworkBits(decodingCopy), originalLearnt);
}

// The copy is built aside: when building it fails, the target keeps its shape and every
// value. A shape text beyond what a network may hold makes Build refuse, as memory running
// out would, without building a network of gigabytes.
TEST(NetworkCopy, AFailedCopyLeavesTheTargetAsItWas) {
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    Trained(encoding, decoding);
    KAVO_NETWORK target;
    CopyNetwork(decoding, target);
    const NetworkBitsOf before = NetworkBits(target);

    encoding.ShapeText = "100000-100000-100000";
    EXPECT_THROW(CopyNetwork(encoding, target), std::bad_alloc);
    EXPECT_EQ(NetworkBits(target), before);
    EXPECT_EQ(target.ShapeText, decoding.ShapeText);
    EXPECT_EQ(target.SynapseCount, decoding.SynapseCount);
}

TEST(NetworkCopy, EmptyNetworkCopiesAsEmpty) {
    KAVO_NETWORK empty;
    KAVO_NETWORK copy;
    copy.Build("4-2");
    CopyNetwork(empty, copy);
    EXPECT_EQ(copy.LayerCount, 0);
    EXPECT_EQ(copy.SynapseCount, 0);
}

}  // namespace
