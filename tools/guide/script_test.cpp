/*
 * Checks the script parser on short scripts written in place, and the picture back end on a
 * hand-made sequence of screens and reads. The parser tests compare whole key lists, or the start
 * of an error message; the back end test depends on the order of its calls, since each read may
 * use up a key or the wait mark.
 */
#include "script.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "platform/console/headless.h"
#include "platform/console/keyboard.h"

namespace guide {
namespace {

namespace key = console::key;

TEST(GuideScript, EntriesWithTheirKeys) {
  const auto pictures = parse_script(
      "# the pictures\n"
      "\n"
      "color-question\n"
      "menu-almacen   Enter A        # a comment\n"
      "note-new  Enter F Enter F3 Enter*3 \"4000001\"\n"
      "          F6 \"TOR 1\" C-W Wait ñ S-F3 F10 pgdn\n");
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].name, "color-question");
  EXPECT_TRUE(pictures[0].keys.empty());
  EXPECT_EQ(pictures[1].keys, (std::vector<int>{key::kEnter, 'A'}));
  EXPECT_EQ(pictures[1].line, 4);
  // The third entry spans two lines. "Enter*3" gives three codes, the quoted text one per
  // character with its blank kept, "ñ" its CP850 code 0xA4, and "pgdn" shows that case does not
  // matter.
  EXPECT_EQ(pictures[2].keys,
            (std::vector<int>{
                key::kEnter, 'F',  key::kEnter,   key::kF3,  key::kEnter, key::kEnter, key::kEnter,
                '4',         '0',  '0',           '0',       '0',         '0',         '1',
                key::kF6,    'T',  'O',           'R',       ' ',         '1',         key::kCtrlW,
                kWaitMark,   0xA4, key::kShiftF3, key::kF10, key::kPgDn}));
}

// "search" reaches "menu" through "articles". A quoted "@TOR" and a lone "@" are typed as
// characters, not taken as references.
TEST(GuideScript, AnEntryGoesOnFromAnEarlierOne) {
  const auto pictures = parse_script(
      "menu      Enter\n"
      "articles  @menu A Enter\n"
      "search    @articles F7\n"
      "          \"@TOR\" @\n");
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[1].keys, (std::vector<int>{key::kEnter, 'A', key::kEnter}));
  EXPECT_EQ(pictures[2].keys, (std::vector<int>{key::kEnter, 'A', key::kEnter, key::kF7, '@',
                                                'T', 'O', 'R', '@'}));
}

TEST(GuideScript, MistakesNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The last two cases show that a reference looks only backwards: neither a later picture nor the
  // entry itself can be named.
  for (const Case& c : {Case{"a Enter\nb Entre\n", "line 2: unknown key \"Entre\""},
                        Case{"a Enter\na Esc\n", "line 2: picture \"a\" is named twice"},
                        Case{"Menu Enter\n", "line 1: \"Menu\" is not a picture name"},
                        Case{"a \"open\n", "line 1: a quote is not closed"},
                        Case{"  Enter\n", "line 1: keys before the first picture"},
                        Case{"a F11\n", "line 1: unknown key \"F11\""},
                        Case{"a @b\nb Enter\n", "line 1: no earlier picture \"b\""},
                        Case{"a @a\n", "line 1: no earlier picture \"a\""}}) {
    try {
      parse_script(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ScriptError& e) {
      // Looks for a part of the message, so a case may leave out its ending, such as the allowed
      // characters after "is not a picture name".
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(GuidePictureBackend, PictureIsTheFirstWaitAfterTheLastKey) {
  // One key, then a mark that only a timed read can use up; after that the list is empty.
  PictureBackend backend({'A', kWaitMark});
  console::Screen screen;
  screen.write(0, 0, "uno");
  backend.present(screen);
  EXPECT_EQ(backend.read_key(std::chrono::milliseconds(0)), 'A');  // typed ahead
  // A poll does not pass the wait mark, a timed read takes it.
  EXPECT_EQ(backend.read_key(std::chrono::milliseconds(0)), key::kNone);
  EXPECT_EQ(backend.read_key(std::chrono::milliseconds(500)), key::kNone);
  // Polls after the last key go on; the first wait is the picture.
  EXPECT_EQ(backend.read_key(std::chrono::milliseconds(0)), key::kNone);
  // A poll on the empty list returns no key and takes no picture, so the program may still draw
  // before it really waits.
  EXPECT_FALSE(backend.picture().has_value());
  screen.write(0, 0, "dos");
  backend.present(screen);
  // No timeout means a real wait. The picture is the screen presented last, so it must show "dos",
  // not the "uno" that was there when the key was typed.
  EXPECT_THROW(backend.read_key(std::nullopt), console::ScriptExhausted);
  ASSERT_TRUE(backend.picture().has_value());
  EXPECT_EQ(backend.picture()->text_at(0, 0, 3), "dos");
}

}  // namespace
}  // namespace guide
