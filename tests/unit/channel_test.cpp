/*
 * Checks the one-shot channel that make_one_shot returns. Its sender delivers at most one message,
 * and send returns false on a second try or once the receiver is gone. Its receiver is polled with
 * try_receive, which yields nullopt until a message arrives and again once that message has been
 * taken. A dropped sender reads as nothing yet, and a sender moved into another thread still
 * delivers.
 */
#include "main/channel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace velmo {
namespace {

TEST(OneShot, NothingUntilSentThenTheMessageOnce) {
  auto [sender, receiver] = make_one_shot<std::string>();
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
  EXPECT_TRUE(sender.send("D:\\Games"));
  EXPECT_EQ(receiver.try_receive(), std::optional<std::string>("D:\\Games"));
  EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(OneShot, SecondSendAndSendAfterReceiverGoneFail) {
  auto [sender, receiver] = make_one_shot<int>();
  EXPECT_TRUE(sender.send(1));
  EXPECT_FALSE(sender.send(2));  // the sending end is spent

  auto channel = make_one_shot<int>();
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(channel.sender.send(3));
}

TEST(OneShot, SenderGoneWithoutMessageReadsAsNothingYet) {
  auto channel = make_one_shot<int>();
  { auto gone = std::move(channel.sender); }
  EXPECT_EQ(channel.receiver.try_receive(), std::nullopt);
}

// The outer optional marks arrival, so an inner nullopt sent as the payload still counts as a
// message.
TEST(OneShot, OptionalPayloadNoneIsAMessage) {
  auto [sender, receiver] = make_one_shot<std::optional<int>>();
  EXPECT_TRUE(sender.send(std::nullopt));
  const auto got = receiver.try_receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());
}

TEST(OneShot, SendFromAnotherThread) {
  auto [sender, receiver] = make_one_shot<std::string>();
  std::thread worker([s = std::move(sender)]() mutable { s.send("done"); });
  worker.join();
  EXPECT_EQ(receiver.try_receive(), std::optional<std::string>("done"));
}

}  // namespace
}  // namespace velmo
