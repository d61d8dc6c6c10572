#include "base/raw_json.h"

#include <random>

#include <fmt/format.h>

#include "base/json.h"
#include "results.h"

namespace veltrane {
namespace {

// A scan as it compares: the failure's message, or where each member's key and value lie.
std::string Describe(const Result<RawObject>& scan, const std::string& text) {
  if (!scan) return "refused: " + scan.error().message;
  std::string described = "members:";
  for (const auto& [key, value] : scan->members()) {
    described += fmt::format(" [{}+{}]=[{}+{}] {}:{}", key.data() - text.data(), key.size(),
                             value.data() - text.data(), value.size(), key, value);
  }
  return described;
}

// What Scan makes of `text`.
std::string Scanned(std::string_view text) {
  const std::string body(text);
  return Describe(RawObject::Scan(body), body);
}

struct Reading {
  std::string scan;
  bool rescanned = false;
};

// A reader keeps the outermost object's members, or also two levels below them, as a list's items.
constexpr int kLevels[] = {1, 3};

// Reads `text` as an answer arrives: into one string, in the pieces that the rising `cuts` make,
// feeding the reader after each. With `room`, the string has the room that an answer of known
// length is given; without, it grows as it must.
Reading Read(std::string_view text, const std::vector<size_t>& cuts, bool room, int levels) {
  std::string body;
  if (room) body.reserve(text.size() + kScanPadding);
  RawObjectReader reader(levels);
  for (const size_t cut : cuts) {
    body.append(text.substr(body.size(), cut - body.size()));
    reader.Feed(body);
  }
  body.append(text.substr(body.size()));
  return {Describe(reader.Finish(body), body), reader.rescanned()};
}

// Reads `text` whole, a byte at a time, and cut in two every `stride` bytes, and expects what Scan
// gives every time. With `plain`, the reader must also have done without Scan.
void ExpectAsScan(std::string_view text, bool plain, size_t stride = 1) {
  SCOPED_TRACE(testing::PrintToString(text));
  const std::string expected = Scanned(text);
  std::vector<size_t> bytes;
  for (size_t cut = 1; cut < text.size(); ++cut) bytes.push_back(cut);
  std::vector<std::vector<size_t>> splits = {{}, bytes};
  for (size_t cut = 1; cut < text.size(); cut += stride) splits.push_back({cut});
  for (const auto& cuts : splits) {
    for (const int levels : kLevels) {
      const Reading reading = Read(text, cuts, cuts.size() != 1, levels);
      EXPECT_EQ(reading.scan, expected)
          << "cut at " << testing::PrintToString(cuts) << ", " << levels;
      EXPECT_FALSE(plain && reading.rescanned) << reading.scan << ", " << levels;
    }
  }
}

std::string Nested(size_t depth) {
  return R"({"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(RawObjectReader, TakesWellFormedObjectsAsScanDoes) {
  const std::string texts[] = {
      "{}",
      " \t\r\n{ \n}\n ",
      R"({"a":1})",
      R"( { "a" : [ 1 , { "b" : null } ] , "c" : "x" , "d" : -1.5e+3 , "e" : { } } )",
      R"({"a\"b":"c\\\"d\\\\","e\\":"\u00e9\n\/","\"":"\\"})",
      "{\"\xc3\xa9\":\"\xe2\x82\xac\xf0\x9d\x84\x9e\",\"k\":[\"\xe6\x97\xa5\"]}",
      R"({"o":{"k":{"l":[]}},"a":[[],{},"x",1],"s":"","t":true,"f":false,"n":null,"z":0})",
      R"({"a":"{[\"]}:,","b":[{"k":"v"},"]"],"c":{"k":"v"},"d":["x"]})",
      R"({"kind":"Table","metadata":{"resourceVersion":"7"},"columnDefinitions":[{"name":"Name"}],)"
      R"("rows":[{"cells":["a",1],"object":{"metadata":{"name":"a","labels":{"x":"y"}}}}]})",
      Nested(1023),
      Nested(1024),
      Nested(1025),
      Nested(20000),
  };
  for (const auto& text : texts) ExpectAsScan(text, true, text.size() < 400 ? 1 : 61);
}

TEST(RawObjectReader, RefusesAndAcceptsWhatScanDoes) {
  // Whatever Scan makes of these, arguable or not, the reader must make too.
  // clang-format off
  const std::string texts[] = {
      // Not one object.
      "", " ", "null", "[]", "<html>", "\"x\"", "{", "}", "{}}", "{}{}", "{} x", "{},", "[{}]",
      R"({"a":1}x)", R"({"a":1} })", R"({"a":1}])", R"({"a":1]})", R"({"a":1])",
      // Members that are not a key, a colon and a value.
      R"({,})", R"({"a"})", R"({"a":})", R"({"a" 1})", R"({"a"::1})", R"({"a":1,})",
      R"({"a":,"b":1})", R"({"a":1 "b":2})", R"({"a":1,,"b":2})", R"({a:1})", R"({1:2})",
      R"({"a"x:1})", R"({"a":"x"y})", R"({"a":"x""y"})", R"({"a":"b":1})", R"({"a":"b":1}})",
      R"({"a":[]"b"})", R"({"a":{}1})", R"({"a":1"b":2})", R"({"a":1:"b":2})",
      R"({"a":"x":"b":2})", R"({"a":[]:"b":2})", R"({"a":{}"b":2})",
      // Words and numbers.
      R"({"a":tru})", R"({"a":nul})", R"({"a":True})", R"({"a":1e999})", R"({"a":01})",
      R"({"a":-})", R"({"a":1.})", R"({"a":.5})", R"({"a":+1})", R"({"a":0x1})", R"({"a":1 2})",
      R"({"a":nonsense})", R"({"a":@})", R"({"a":Infinity})", R"({"a":NaN})",
      // Inside a member's value, where Scan only counts brackets.
      R"({"a":[1}})", R"({"a":{"k":1]})", R"({"a":{]})", R"({"a":[ }})", R"({"a":[1 2 @]})",
      R"({"a":{1:2}})", R"({"a":{"k"}})", R"({"a":{"k":}})", R"({"a":{"k",1}})",
      R"({"a":{"k"::1}})", R"({"a":{"k":"v":1}})", R"({"a":["k":1]})", R"({"a":[,]})",
      R"({"a":[:]})", R"({"a":[[}]})", R"({"a":[[]})", R"({"a":[]]})", R"({"a":[1,2})",
      R"({"a":{"b":1})", R"({"a":[})", R"({"a":[{]}]})", R"({"a":[x]})", R"({"a":{"k":x}})",
      // Control characters, in strings and out of them.
      "{\"a\":\"\x01\"}", "{\"a\":\"\x1f\"}", "{\"\t\":1}", "{\"a\":1\x01}", "{\"a\":[\x01]}",
      "\x0c{\"a\":1}", "{\"a\":1\x0c}", "{\"a\":1}\x0b", "{\"a\":1\x0b,\"b\":2}",
      "{\"a\":\"x\"\x0c}", "{\x0c\"a\":1}", "{\"a\":[\"x\"\x0c]}", "{\"a\":\x7f}",
      // Backslashes out of strings.
      R"({"a":\"x"})", R"({\"a":1})", R"({"a":[\"]"]})", R"({"a":[1,\\]})", R"({"a":1}\)",
      R"(\{"a":1})",
      // Strings that do not close.
      R"({"a":"x)", R"({"a":"x\"})", R"({"a":"x\\"})", R"({"a)", R"({"a":["x]})",
      // Not UTF-8.
      "{\"a\":\"\xff\"}", "{\"a\":\"\xe2\x82\"}", "{\"a\":\"\xc3\"}", "{\"a\":\"\xc0\xaf\"}",
      "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\xf4\x90\x80\x80\"}", "{\"a\":1}\xff",
      "{\"a\":[\xc3\xa9]}", "{\"\x80\":1}", "{\"a\":\"\xe2\x82\xac\xac\"}",
  };
  // clang-format on
  for (const auto& text : texts) ExpectAsScan(text, false);
}

TEST(RawObjectReader, CarriesStringsAndEscapesAcrossBlocks) {
  // Each piece goes at every place around the first two block boundaries.
  const std::string_view pieces[] = {
      R"(\")",    R"(\\")",       R"(\\\")",          R"(\\\\)", R"(\u00e9)",
      "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e", "\x01",    "\\\x01",
      "\xe2\x82", R"(",")",       R"(":"[)",
  };
  for (const auto piece : pieces) {
    for (size_t shift = 0; shift < 140; ++shift) {
      const std::string text =
          R"({"p":")" + std::string(shift, 'x') + std::string(piece) + R"(","q":[1,{"r":"s"}]})";
      // ParseJson checks all but UTF-8.
      ExpectAsScan(text, ParseJson(text).has_value() && piece != "\xe2\x82", 13);
    }
  }
  for (const std::string_view piece : {"[", "]", "{", "}", ":", ",", "\"", "\\", "1", "\x0c"}) {
    for (size_t shift = 0; shift < 140; ++shift) {
      const std::string space(shift, ' ');
      ExpectAsScan(R"({"p":)" + space + std::string(piece) + R"([]})", false, 13);
      ExpectAsScan(R"({"p":[)" + space + std::string(piece) + R"(]})", false, 13);
      ExpectAsScan(R"({"p":"q")" + space + std::string(piece) + "}", false, 13);
    }
  }
}

// Well-formed JSON objects of every shape, from a seed.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  std::string Object(int depth = 0) {
    std::string text = Space() + "{";
    const int members = Below(depth == 0 ? 6 : 4);
    for (int i = 0; i < members; ++i) {
      if (i > 0) text += Space() + ",";
      text += Space() + String() + Space() + ":" + Value(depth + 1);
    }
    return text + Space() + "}" + Space();
  }

  // An object with an array of objects among its members, as a list has its items.
  std::string List() {
    std::string items = "[";
    const int count = Below(7);
    for (int i = 0; i < count; ++i) items += (i > 0 ? Space() + "," : "") + Object(2);
    items += Space() + "]";
    const std::string fields[] = {Space() + R"("kind":"PodList")",
                                  Space() + R"("metadata":)" + Object(2),
                                  Space() + R"("items":)" + Space() + items};
    const size_t first = Below(3);
    return Space() + "{" + fields[first] + "," + fields[(first + 1) % 3] + "," +
           fields[(first + 2) % 3] + Space() + "}" + Space();
  }

 private:
  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  bool OneIn(int chances) { return Below(chances) == 0; }

  std::string Space() {
    static constexpr std::string_view kSpace[] = {"", "", "", " ", "\n  ", "\t", "\r\n", "   "};
    return std::string(kSpace[Below(std::size(kSpace))]);
  }

  std::string String() {
    static constexpr std::string_view kParts[] = {
        "a",
        "name",
        "x",
        "\\\"",
        "\\\\",
        "\\/",
        "\\n",
        "\\t",
        "\\u00e9",
        "\\ud834\\udd1e",
        "\xc3\xa9",
        "\xe2\x82\xac",
        "\xf0\x9d\x84\x9e",
        "{",
        "}",
        "[",
        "]",
        ":",
        ",",
        " ",
        "'",
    };
    std::string text = "\"";
    const int parts = OneIn(10) ? Below(80) : Below(6);
    for (int i = 0; i < parts; ++i) text += kParts[Below(std::size(kParts))];
    return text + "\"";
  }

  std::string Value(int depth) {
    static constexpr std::string_view kScalars[] = {
        "0", "-1", "12345", "1.5", "-0.25e+10", "3E-2", "true", "false", "null",
    };
    std::string text = Space();
    switch (depth > 5 ? 2 + Below(2) : Below(6)) {
      case 0:
        text += Object(depth);
        break;
      case 1: {
        text += "[";
        const int items = Below(4);
        for (int i = 0; i < items; ++i) text += (i > 0 ? "," : "") + Value(depth + 1);
        text += Space() + "]";
        break;
      }
      case 2:
        text += String();
        break;
      case 3:
        text += kScalars[Below(std::size(kScalars))];
        break;
      case 4: {
        const int levels = 1 + Below(OneIn(4) ? 200 : 5);
        text += std::string(levels, '[') + std::string(levels, ']');
        break;
      }
      default:
        text += "[" + Object(depth) + "]";
    }
    return text + Space();
  }

  std::mt19937 random_;
};

// Breaks a text in small ways: a byte of JSON's punctuation, a control character or a piece of a
// character put in, dropped or put in place of another, a piece repeated, the end cut off.
std::string Mutate(std::string text, std::mt19937& random) {
  static constexpr std::string_view kBytes[] = {
      "{",  "}",    "[",    "]",    ":",    ",",    "\"",   "\\",   " ",    "\t",
      "\n", "\x0c", "\x0b", "\x01", "\x1f", "0",    "1",    "-",    "e",    ".",
      "t",  "n",    "x",    "\xc3", "\xa9", "\xe2", "\x82", "\xf0", "\xff",
  };
  const auto below = [&](size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
  };
  const size_t edits = 1 + below(3);
  for (size_t i = 0; i < edits && !text.empty(); ++i) {
    const size_t at = below(text.size());
    const std::string_view byte = kBytes[below(std::size(kBytes))];
    switch (below(6)) {
      case 0:
        text.insert(at, byte);
        break;
      case 1:
        text.erase(at, 1);
        break;
      case 2:
        text.replace(at, 1, byte);
        break;
      case 3:
        text.insert(at, text.substr(below(text.size()), below(8)));
        break;
      case 4:
        text.resize(at);
        break;
      default:
        // A bracket of the other kind.
        if (text[at] == '[' || text[at] == ']' || text[at] == '{' || text[at] == '}') {
          text[at] = static_cast<char>(text[at] ^ 0x20);
        }
    }
  }
  return text;
}

TEST(RawObjectReader, ReadsGeneratedTextsAsScanDoes) {
  std::mt19937 random(20261229);
  Generator generator(7);
  int rescanned = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string valid = generator.Object();
    const std::string broken = Mutate(valid, random);
    for (const std::string* text : {&valid, &broken}) {
      SCOPED_TRACE(testing::PrintToString(*text));
      const std::string expected = Scanned(*text);
      // Pieces of every size, from single bytes to many blocks.
      for (const bool room : {false, true}) {
        std::vector<size_t> cuts;
        const size_t most = 1 + std::uniform_int_distribution<size_t>(0, 300)(random);
        for (size_t cut = 0; cut < text->size();) {
          cut += 1 + std::uniform_int_distribution<size_t>(0, most)(random);
          if (cut < text->size()) cuts.push_back(cut);
        }
        const int levels = kLevels[room ? 1 : 0];
        const Reading reading = Read(*text, cuts, room, levels);
        EXPECT_EQ(reading.scan, expected)
            << "cut at " << testing::PrintToString(cuts) << ", " << levels;
        EXPECT_FALSE(text == &valid && reading.rescanned) << reading.scan;
        rescanned += reading.rescanned ? 1 : 0;
      }
    }
  }
  // The broken texts are broken in enough places that the reader cannot vouch for most of them.
  EXPECT_GT(rescanned, 4000);
}

// The items of the list `body` as the whole-text scans find them: each element's place and its
// members.
std::string ScannedItems(const std::string& body) {
  const auto list = RawObject::Scan(body);
  if (!list) return "refused";
  const auto items = list->Items("items");
  if (!items) return "refused";
  std::string described;
  for (const std::string_view item : *items) {
    if (!item.starts_with('{')) return "not objects";
    described += fmt::format("[{}+{}] {}\n", item.data() - body.data(), item.size(),
                             Describe(RawObject::Scan(item), body));
  }
  return described;
}

// The same from a reader fed the pieces that `cuts` make; none where it does not vouch for them.
std::optional<std::string> ReadItems(std::string_view text, const std::vector<size_t>& cuts) {
  std::string body;
  RawObjectReader reader(3);
  for (const size_t cut : cuts) {
    body.append(text.substr(body.size(), cut - body.size()));
    reader.Feed(body);
  }
  body.append(text.substr(body.size()));
  const auto list = reader.Finish(body);
  if (!list || reader.rescanned()) return std::nullopt;
  const auto elements = reader.Objects((*list)["items"]);
  if (!elements) return std::nullopt;
  std::string described;
  for (const auto& [item, object] : *elements) {
    described +=
        fmt::format("[{}+{}] {}\n", item.data() - body.data(), item.size(), Describe(object, body));
  }
  return described;
}

void ExpectItemsAsScan(const std::string& text, bool vouched, const std::vector<size_t>& cuts) {
  SCOPED_TRACE(testing::PrintToString(text));
  const auto read = ReadItems(text, cuts);
  if (read) {
    EXPECT_EQ(*read, ScannedItems(text)) << "cut at " << testing::PrintToString(cuts);
  }
  EXPECT_TRUE(read || !vouched) << ScannedItems(text);
}

TEST(RawObjectReader, FindsTheObjectsOfAnArrayAsTheirScansDo) {
  // With whether the reader must vouch for them.
  const std::pair<std::string, bool> lists[] = {
      {R"({"items":[]})", true},
      {R"({"items":[{}]})", true},
      {" {\"items\" : [ { } ,\n{\"a\" : 1 } , {\"b\":[1,{\"c\":\"]}\"}]}\t] } ", true},
      {R"({"kind":"List","items":[{"a":"{[\"]}:,","b":{"c":[[]]}},{"d":null,"e":-1.5e3}]})", true},
      {R"({"items":[{"a":{"b":{"c":{"d":[1,2,{"e":{}}]}}}}],"more":[{"x":1}]})", true},
      // Not an array of objects.
      {R"({"items":[{},1]})", false},
      {R"({"items":[{},"x"]})", false},
      {R"({"items":[{},[]]})", false},
      {R"({"items":{"a":{}}})", false},
      {R"({"items":null})", false},
      {R"({"items":"[{}]"})", false},
      // Broken inside an element, where the list's scan only counts brackets.
      {R"({"items":[{"a" 1}]})", false},
      {R"({"items":[{"a":1,}]})", false},
      {R"({"items":[{"a":1}{"b":2}]})", false},
      {R"({"items":[{"a":1},,{"b":2}]})", false},
      {R"({"items":[{"a":1},]})", false},
      {R"({"items":[{"a":tru}]})", false},
      {R"({"items":[{"a":[1}]}]})", false},
      {R"({"items":[{"a":{"b" 1}}]})", false},
      {R"({"items":[{"a":1]]})", false},
  };
  for (const auto& [text, vouched] : lists) {
    std::vector<size_t> bytes;
    for (size_t cut = 1; cut < text.size(); ++cut) bytes.push_back(cut);
    for (const auto& cuts : {std::vector<size_t>{}, bytes}) ExpectItemsAsScan(text, vouched, cuts);
  }

  std::mt19937 random(20270101);
  Generator generator(11);
  for (int round = 0; round < 3000; ++round) {
    const std::string valid = generator.List();
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < valid.size();) {
      cut += 1 + std::uniform_int_distribution<size_t>(0, 200)(random);
      if (cut < valid.size()) cuts.push_back(cut);
    }
    ExpectItemsAsScan(valid, true, cuts);
    ExpectItemsAsScan(Mutate(valid, random), false, cuts);
  }
}

}  // namespace
}  // namespace veltrane
