#include "services/streams/forward_targets.h"

#include "results.h"

namespace veltrane::streams {
namespace {

TEST(ReadPortNumber, ReadsIntegerLiteralsAsARoutesPathGivesThem) {
  const struct {
    std::string_view text;
    int32_t port;
  } cases[] = {
      {"8080", 8080},
      {"0x1f90", 8080},
      {"0X1F90", 8080},
      {"0o17620", 8080},
      {"017620", 8080},
      {"0b1111110010000", 8080},
      {"8_080", 8080},
      {"0x_1f90", 8080},
      {"+8080", 8080},
      {"-80", -80},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"8__080", 0},
      {"_8080", 0},
      {"8080_", 0},
      {"08", 0},
      {"0x", 0},
      {"80 ", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483648},
  };
  for (const auto& [text, port] : cases) EXPECT_EQ(ReadPortNumber(text), port) << text;
}

TEST(PodPortOfTargetPort, TakesNumbersAsTheyAreAndNamesFromTheMainContainers) {
  const auto pod = Must(ParseJson(R"({"spec": {
      "initContainers": [{"ports": [{"name": "setup", "containerPort": 9000}]}],
      "containers": [{"ports": [{"name": "http", "containerPort": 8080}]},
                     {"ports": [{"name": "https", "containerPort": 8443},
                                {"name": "http", "containerPort": 9090}]}]}})"));
  const auto port = [&](std::string_view target) {
    return PodPortOfTargetPort(Must(ParseJson(target)), pod);
  };
  EXPECT_EQ(Must(port("7000")), 7000);
  EXPECT_EQ(Must(port(R"("http")")), 8080);
  EXPECT_EQ(Must(port(R"("https")")), 8443);
  EXPECT_EQ(Must(port(R"("8443")")), 8443);
  EXPECT_EQ(ErrorOf(port(R"("setup")")), "The pod port name was not found");
}

}  // namespace
}  // namespace veltrane::streams
