/*
 * Checks that GenerateSql puts comma-separated values as quoted literals in place of a statement's
 * question marks, or says why it can't. Most rules are rows of one table, each run twice, as bytes
 * and converted to UTF-16, with the same outcome and text expected. The tests after it cover what
 * those rows don't: malformed text, UTF-16 units whose bytes mislead, results written into the
 * caller's storage, and the refusal messages.
 */
#include "GenerateSql.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

using namespace std::string_view_literals;

namespace {

// `name` becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. `text` is empty for a refusal.
struct Case {
  const char* name;
  std::string_view sql;
  std::string_view parameters;
  SubstitutionOutcome outcome;
  std::string_view text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr auto kGenerated = SubstitutionOutcome::Generated;
constexpr auto kSqlEmpty = SubstitutionOutcome::SqlEmpty;
constexpr auto kParametersEmpty = SubstitutionOutcome::ParametersEmpty;
constexpr auto kCountMismatch = SubstitutionOutcome::CountMismatch;

// A literal turned into a view without the sv suffix ends at its first NUL, so rows with \0 inside
// need it. DeleteIsNotBlank splits its literals because an a straight after \x7f would be read as
// another hex digit.
const Case kCases[] = {
    {"Basic", "select * from t where a = ? and b = ?", "1, x", kGenerated,
     "select * from t where a = '1' and b = 'x'"},

    // Refusals and the order in which they are decided.
    {"EmptySql", "", "1", kSqlEmpty, ""},
    {"BlankSqlWinsOverBlankValues", " \r\n\t ", " \r\n", kSqlEmpty, ""},
    {"ControlCharactersAreBlank", "\x01\x1f\0"sv, "1", kSqlEmpty, ""},
    {"BlankValues", "?", "\t  ", kParametersEmpty, ""},
    {"NoPlaceholderAndNoValues", "select 1", "", kParametersEmpty, ""},
    {"NoPlaceholder", "select 1", "a", kCountMismatch, ""},
    {"MorePlaceholders", "? ?", "a", kCountMismatch, ""},
    {"MoreValues", "?", "a,b", kCountMismatch, ""},
    {"TrailingCommaMakesAnEmptyValue", "f(?)", "a,", kCountMismatch, ""},
    {"FullWidthQuestionMarkIsText", "where a = ？", "1", kCountMismatch, ""},

    // Pairing and placement.
    {"PlaceholdersAtBothEnds", "? = ?", "a,b", kGenerated, "'a' = 'b'"},
    {"AdjacentPlaceholders", "??", "a,b", kGenerated, "'a''b'"},
    {"EmptyValueInTheMiddle", "f(?, ?, ?)", "1,,3", kGenerated, "f('1', '', '3')"},
    {"EmptyLastValue", "f(?, ?)", "a,", kGenerated, "f('a', '')"},
    {"EmptyFirstValue", "f(?, ?)", ",a", kGenerated, "f('', 'a')"},
    {"OnlyASeparator", "(?, ?)", ",", kGenerated, "('', '')"},
    {"RepeatedValues", "? or ?", "x,x", kGenerated, "'x' or 'x'"},
    {"PlaceholderInsideQuotes", "where a = '?' and b = ?", "1,2", kGenerated,
     "where a = ''1'' and b = '2'"},

    // Trimming: the texts and each value lose blanks (units 0 to 32) at their edges only.
    {"ValuesTrimmed", "(?, ?)", "a ,  b  ", kGenerated, "('a', 'b')"},
    {"InnerBlankStays", "?", "a b", kGenerated, "'a b'"},
    {"StatementEdgesGoInnerLineBreakStays", "\r\n select ?\r\nfrom t \r\n", " v ", kGenerated,
     "select 'v'\r\nfrom t"},
    {"LineBreakAtValueStartTrimmed", "a = ? and b = ?", "1,\r\n2", kGenerated,
     "a = '1' and b = '2'"},
    {"LineBreakInsideValueStays", "?", "a\r\nb", kGenerated, "'a\r\nb'"},
    {"IdeographicSpaceIsNotBlank", "?", "\u3000a\u3000", kGenerated, "'\u3000a\u3000'"},
    {"NoBreakSpaceIsNotBlank", "?", "\u00a0a\u00a0", kGenerated, "'\u00a0a\u00a0'"},
    {"DeleteIsNotBlank", "?",
     "\x01\x7f"
     "a\x1f",
     kGenerated,
     "'\x7f"
     "a'"},
    {"InnerNulIsText", "\0a\0?"sv, "b\0c"sv, kGenerated, "a\0'b\0c'"sv},

    // Quoting doubles apostrophes and changes nothing else.
    {"ApostropheDoubled", "name = ?", "a'b", kGenerated, "name = 'a''b'"},
    {"ApostrophesAtValueEdges", "name = ?", "'x'", kGenerated, "name = '''x'''"},
    {"OnlyApostrophes", "?", "''", kGenerated, "''''''"},
    {"BackslashAndDoubleQuoteUntouched", "?", R"(a\"b)", kGenerated, R"('a\"b')"},

    // Look-alikes and other scripts are ordinary text.
    {"FullWidthCommaIsText", "?", "a，b", kGenerated, "'a，b'"},
    {"Chinese", "名称 = ?", "苹果", kGenerated, "名称 = '苹果'"},
};

// Test data only: decodes well-formed UTF-8.
std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // Where char is signed, bytes from 0x80 on are negative and would all pass for one-byte ASCII
    // below.
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // The mask is 0x1f, 0x0f or 0x07 for two, three or four bytes. For U+FF1F, bytes ef bc 9f, the
    // code grows from 0xf to 0x3fc to 0xff1f.
    char32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3f);
    if (code > 0xffff) {
      // 0xd7c0 is 0xd800 less 0x10000 >> 10: U+1F600 gives 0xd7c0 + 0x7d = 0xd83d, then 0xde00.
      out += static_cast<char16_t>(0xd7c0 + (code >> 10));
      out += static_cast<char16_t>(0xdc00 | (code & 0x3ff));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

class GenerateSqlTest : public testing::TestWithParam<Case> {};

TEST_P(GenerateSqlTest, BytesAndUtf16GiveTheExpectedResult) {
  const Case& c = GetParam();

  const auto bytes = GenerateSql(c.sql, c.parameters);
  EXPECT_EQ(bytes.outcome, c.outcome);
  EXPECT_EQ(bytes.text, c.text);

  const auto units = GenerateSql(Utf16(c.sql), Utf16(c.parameters));
  EXPECT_EQ(units.outcome, c.outcome);
  EXPECT_EQ(units.text, Utf16(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateSqlTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateSqlEncodings, LoneSurrogatesAreOrdinaryUtf16Text) {
  // The trailing blank goes but the comma before it stays, so there are two values, the second
  // empty, against one placeholder.
  const auto result = GenerateSql(u"?\xd800"sv, u"\xdc00x, "sv);
  EXPECT_EQ(result.outcome, kCountMismatch);

  const auto generated = GenerateSql(u"\xdfff?\xd800"sv, u"\xdc00x"sv);
  EXPECT_EQ(generated.outcome, kGenerated);
  EXPECT_EQ(generated.text, u"\xdfff'\xdc00x'\xd800"sv);
}

TEST(GenerateSqlEncodings, Utf16UnitsWithAByteLikeASpecialCharacterAreOrdinaryText) {
  // The window hands over UTF-16: a unit is special only as a whole, whatever its bytes look like.
  const struct {
    // Names the scan that a bytewise search would upset: in the first row 0x3f occurs four times,
    // once in U+4E3F, once in the real placeholder and twice in U+3F3F, against a single value.
    const char* name;
    std::u16string_view sql;
    std::u16string_view parameters;
    std::u16string_view text;
  } cases[] = {
      {"placeholder count", u"select '丿' from t where a = ? and b = '\u3f3f'"sv, u"1"sv,
       u"select '丿' from t where a = '1' and b = '\u3f3f'"sv},  // U+4E3F, U+3F3F
      {"value split", u"where a = ?"sv, u"\u2c2c\u3f2c丿\u4e2c"sv,
       u"where a = '\u2c2c\u3f2c丿\u4e2c'"sv},
      {"quote", u"where a = ?"sv, u"x\u2c27y\u2727z\u4e27"sv,
       u"where a = 'x\u2c27y\u2727z\u4e27'"sv},
      {"blanks", u"\u0a20 where a = ? \u0d0a"sv, u"\u0d0a\u2000v\u0a20\u4e20"sv,
       u"\u0a20 where a = '\u0d0a\u2000v\u0a20\u4e20' \u0d0a"sv},
  };
  for (const auto& c : cases) {
    // All rows fail on the same lines, so the trace tells which one it was.
    SCOPED_TRACE(c.name);
    const auto result = GenerateSql(c.sql, c.parameters);
    EXPECT_EQ(result.outcome, kGenerated);
    EXPECT_EQ(result.text, c.text);
  }
}

TEST(GenerateSqlEncodings, CodePage936AndInvalidUtf8BytesAreOrdinaryText) {
  // "名称 = ?" and "苹果" in code page 936; its trail bytes are never blanks, "?" or ",".
  const auto gbk = GenerateSql("\xc3\xfb\xb3\xc6 = ?", "\xc6\xbb\xb9\xfb");
  EXPECT_EQ(gbk.outcome, kGenerated);
  EXPECT_EQ(gbk.text, "\xc3\xfb\xb3\xc6 = '\xc6\xbb\xb9\xfb'");

  // Where char is signed, 0x80 is -128, so a blank test on the plain char would find it below 32,
  // trim the value away and report empty parameters.
  const auto invalid = GenerateSql("\xff?\xc0", "\x80");
  EXPECT_EQ(invalid.outcome, kGenerated);
  EXPECT_EQ(invalid.text, "\xff'\x80'\xc0");
}

TEST(GenerateSqlIntoCallerStorage, AsksForStorageOnceForAResultAndNeverForARefusal) {
  std::u16string storage;
  int requests = 0;
  // Filling with # makes a unit left unwritten inside the result show up in the comparison below.
  // The pointer holds until the next call.
  const auto allocate = [&](std::size_t size) {
    ++requests;
    storage.assign(size, u'#');
    return storage.data();
  };

  // Blanks around the value make the storage asked for larger than the result.
  const auto written = GenerateSql(u" a = ? "sv, u" x "sv, allocate);
  EXPECT_EQ(written.outcome, kGenerated);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(storage.substr(0, written.size), u"a = 'x'");

  // One row for each refusal: blank statement, blank values, two values for one placeholder. The
  // count stays at the 1 left by the call above.
  for (const auto& [sql, parameters] :
       {std::pair{u" "sv, u"x"sv}, {u"?"sv, u" "sv}, {u"?"sv, u"x,y"sv}}) {
    EXPECT_NE(GenerateSql(sql, parameters, allocate).outcome, kGenerated);
    EXPECT_EQ(requests, 1);
  }
}

TEST(RefusalMessages, EachRefusalHasItsOwnTextAndGeneratedHasNone) {
  // The texts are compared whole, down to the full stop that only the mismatch message ends with.
  EXPECT_EQ(RefusalMessage(kSqlEmpty), "sql语句为空");
  EXPECT_EQ(RefusalMessage(kParametersEmpty), "参数为空");
  EXPECT_EQ(RefusalMessage(kCountMismatch), "sql语句和参数不匹配。");
  EXPECT_EQ(RefusalMessage(kGenerated), "");
  EXPECT_EQ(kRefusalCaption, "提示");
}

}  // namespace
