// The delivery-note screen run with scripted keys on the headless console: numbering,
// refusals and their messages, invoiced notes, searches, the line editor (empty line,
// movement, deletion, alternative prices, text lines) and the stock after every save.

#include "sales/delivery_notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/base/errors.h"

#include "platform/console/headless.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "printing/formats.h"
#include "printing/printers.h"
#include "printing/test_support.h"
#include "sales/test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::Line;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kSupplierNote;

// Fixture that drives the whole screen from a key script and then judges it by what is left
// behind: stored records, stock, the lines in dtemp, the remembered record and the screens
// captured on the way. A test first stores the notes it needs, then queues its keys in the order
// the screen will ask for them, then calls the run helper, which consumes them. Fields advance by
// themselves when full, so a seven-character account needs no Enter while a short number does; a
// key too many or too few shifts the meaning of those that follow.
class DeliveryNotes : public testing::SalesTest {
 protected:
  // Runs the screen of `kind` on the keys queued in the script; the script must end it.
  void run(DocumentKind kind) {
    // A script that is too short surfaces as an exception, one that is too long as keys left over,
    // so both directions of mismatch fail. The ASSERT returns from this helper, not from the
    // calling test, whose later checks still run.
    ASSERT_NO_THROW(delivery_note_screen(s(), kind)) << "the screen wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
  }
  // The header of a new note up to the discount field: series (number proposed), number,
  // date, account.
  void new_note_header(std::string_view account) {
    // The three Enters accept the proposed series, number and date. The account fills its field
    // and moves on unaided, so the next key a test queues lands on the discount field.
    term().keys({key::kF3, key::kEnter, key::kEnter, key::kEnter});
    term().text(account);
  }
  // One line typed into the editor: reference, description as proposed, flag, quantity.
  void type_line(std::string_view ref, std::string_view qty) {
    // The three Enters after the reference leave the reference, the description and the flag;
    // those after the quantity leave the quantity, the price and the discount. The last one opens
    // the next line, so two calls in a row type two lines.
    term().text(ref);
    term().keys({key::kEnter, key::kEnter, key::kEnter});
    term().text(qty);
    term().keys({key::kEnter, key::kEnter, key::kEnter});
  }
  uint32_t notes() {
    uint32_t n = 0;
    // Counts the notes of both kinds and leaves ALBARAN in order 1 at end of file, so a test that
    // depends on the current record must position the area again afterwards.
    table::WorkArea& a = area(data::kAreaAlbaran);
    for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) ++n;
    return n;
  }
  // Takes a record number, not a note number: in the first test the customer note numbered 1 is
  // record 2, because a supplier note was stored before it.
  data::AlbaranRecord header(uint32_t r) { return stored_header(r); }
};

TEST_F(DeliveryNotes, WithNoNotesTheScreenIsBlankEnterDoesNothingAndTheFirstNumberIsOne) {
  add_note(kSupplierNote, "A", 4, date(1997, 3, 1), "4000001");  // another kind
  term().keys({key::kEnter});
  new_note_header("4300001");
  term().keys({key::kF10});
  // "S" answers the save question as a single key without Enter. The F10 before it ended the edit
  // and the one after it leaves the screen.
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  const console::Screen& first = term().shots().at(0);
  EXPECT_EQ(first.text_at(4, 13, 7), "       ");
  EXPECT_EQ(first.text_at(3, 11, 1), " ");
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(2, 29, 21)), "ALBARANES DE CLIENTES");
  ASSERT_EQ(notes(), 2u);
  const data::AlbaranRecord a = header(2);
  EXPECT_EQ(a.TIPOALB, "2");
  EXPECT_EQ(a.SERIE, "A");
  EXPECT_EQ(a.NUMALB, 1);
  // The account was typed with seven characters but is stored padded to eight, hence the trailing
  // blank.
  EXPECT_EQ(a.ENTIDAD, "4300001 ");
  EXPECT_EQ(a.DTO, 2);  // the account's note discount
  EXPECT_EQ(a.PIVA, 16);
  // Enter was pressed on the date without typing, so this is the date the screen proposed.
  EXPECT_EQ(a.FECHA, date(1997, 3, 15));
  EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], 2u);
}

TEST_F(DeliveryNotes, TheNextNumberFollowsTheHighestOfTheSeries) {
  // The gap between 2 and 7 is deliberate: the proposal is the highest number plus one, 8, and not
  // the first free number, 3.
  for (double n : {1.0, 2.0, 7.0}) add_note(kCustomerNote, "A", n, date(1997, 3, 1), "4300001");
  // Series B is used by a supplier note only, so customer series B still starts at 1: numbers are
  // counted per kind as well as per series.
  add_note(kSupplierNote, "B", 9, date(1997, 3, 1), "4000001");
  struct Case {
    const char* series;
    double proposed;
  };
  for (const Case& c : {Case{"A", 8}, Case{"B", 1}, Case{"C", 1}}) {
    // The number goes in as 0 and the series check fills it in; in the next test a number already
    // present is checked for repetition instead.
    DocumentWork d = doc(kCustomerNote, c.series, 0, date(1997, 3, 1), "");
    d.NUEVO = true;
    EXPECT_TRUE(VSER_ALB(s(), d));
    EXPECT_EQ(d.XNUMALB, c.proposed) << c.series;
  }
}

TEST_F(DeliveryNotes, RepeatedNumbersAreRefusedAndANoteKeepsItsOwn) {
  add_note(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  const uint32_t seven = add_note(kCustomerNote, "A", 7, date(1997, 3, 1), "4300001");
  term().keys({key::kSpace, key::kSpace, key::kSpace, key::kSpace});  // one per error box

  DocumentWork d = doc(kCustomerNote, "A", 7, date(1997, 3, 1), "4300001");
  d.NUEVO = true;
  EXPECT_FALSE(VSER_ALB(s(), d));
  EXPECT_TRUE(ever_shown("Número repetido"));
  // A new note has no earlier number to return to, so the refused one becomes 0. An existing note
  // gets its stored number back, as checked further down.
  EXPECT_EQ(d.XNUMALB, 0);
  EXPECT_EQ(s().keyboard().queued(), std::deque<int>{key::kEnter});  // leaves the field again
  // The refusal left an Enter in the keyboard queue. It is dropped so that the next error box
  // takes its own scripted space, which the final count of keys left relies on.
  s().keyboard().clear();

  d.XNUMALB = 1.0;
  EXPECT_FALSE(VNUM_ALB(s(), d));
  EXPECT_TRUE(ever_shown("El Número está repetido"));

  // An existing note: its own number is accepted, another note's refused and put back.
  DocumentWork own = doc(kCustomerNote, "A", 7, date(1997, 3, 1), "4300001");
  // NUMREC names the record being edited. Number 7 is found in that same record, so it is no
  // repetition, while number 1 belongs to a different record and is refused.
  own.NUMREC = seven;
  EXPECT_TRUE(VNUM_ALB(s(), own));
  EXPECT_TRUE(VSER_ALB(s(), own));
  own.XNUMALB = 1.0;
  EXPECT_FALSE(VSER_ALB(s(), own));
  EXPECT_EQ(own.XNUMALB, 7);
  s().keyboard().clear();
  own.XNUMALB = 1.0;
  EXPECT_FALSE(VNUM_ALB(s(), own));
  EXPECT_EQ(term().keys_left(), 0u);
}

// Each refusal of the header checks, with its message.
TEST_F(DeliveryNotes, HeaderRefusalsShowTheirMessages) {
  struct Case {
    const char* what;
    std::function<bool(DocumentWork&)> check;
    // The texts expected on the screen, one entry per row of the box, since a captured screen is
    // searched row by row.
    std::vector<const char*> lines;
  };
  const std::vector<Case> cases = {
      {"number 0", [&](DocumentWork& d) { d.XNUMALB = 0.0; return VNUM_ALB(s(), d); },
       {"El número no puede ser nulo"}},
      {"F10 number 0", [&](DocumentWork& d) { d.XNUMALB = 0.0; return VAL_ALBA(s(), d); },
       {"El número no puede ser nulo"}},
      {"F10 blank account",
       [&](DocumentWork& d) { d.XCUENTA = "       "; return VAL_ALBA(s(), d); },
       {"El código de entidad no puede estar en blanco"}},
      {"blank account", [&](DocumentWork& d) { return VENT_ALB(s(), d, "       ", true, "430"); },
       {"La cuenta no puede estar en blanco"}},
      {"supplier on a customer note",
       [&](DocumentWork& d) { return VENT_ALB(s(), d, "4000001", true, "430"); },
       {"El grupo de la cuenta no es correcto.", "Debe pertenecer al grupo: 430"}},
      {"unknown account", [&](DocumentWork& d) { return VENT_ALB(s(), d, "4309999", true, "430"); },
       {"El código de entidad no existe.", "Pulse <F1> para ver la lista."}},
      {"negative number", [&](DocumentWork& d) { d.XNUMALB = -5; return VNUM_ALB(s(), d); },
       {"El número debe estar entre 1 y 999999"}},
      {"F10 negative number", [&](DocumentWork& d) { d.XNUMALB = -5; return VAL_ALBA(s(), d); },
       {"El número debe estar entre 1 y 999999"}},
      {"F10 supplier on a customer note",
       [&](DocumentWork& d) { d.XCUENTA = "4000001"; d.P_GRP = "430"; return VAL_ALBA(s(), d); },
       {"El grupo de la cuenta no es correcto.", "Debe pertenecer al grupo: 430"}},
      {"F10 unknown account",
       [&](DocumentWork& d) { d.XCUENTA = "4309999"; d.P_GRP = "430"; return VAL_ALBA(s(), d); },
       {"El código de entidad no existe.", "Pulse <F1> para ver la lista."}},
      {"F10 repeated number",
       [&](DocumentWork& d) {
         // The clashing note is stored inside the last case. Any earlier and A/3 would be taken
         // while the account cases, which must get past the number check to reach the account, are
         // still running.
         add_note(kCustomerNote, "A", 3, date(1997, 3, 1), "4300001");
         d.NUEVO = true;
         return VAL_ALBA(s(), d);
       },
       {"El Número está repetido"}},
  };
  for (const Case& c : cases) {
    // Several cases expect the same message, so the earlier screens are dropped; otherwise a case
    // could pass on the box of a previous one.
    term().shots().clear();
    // One key per case, to close the single error box that the check raises.
    term().key(key::kSpace);
    DocumentWork d = doc(kCustomerNote, "A", 3, date(1997, 3, 1), "4300001");
    EXPECT_FALSE(c.check(d)) << c.what;
    for (const char* line : c.lines) EXPECT_TRUE(ever_shown(line)) << c.what << ": " << line;
  }
  // An inventory needs no account; a customer account on a customer note is taken with its
  // defaults (a new note takes the account's note discount).
  DocumentWork inv = doc(kInventory, "I", 1, date(1997, 3, 1), "");
  EXPECT_TRUE(VAL_ALBA(s(), inv));
  DocumentWork d = doc(kCustomerNote, "A", 3, date(1997, 3, 1), "");
  d.NUEVO = true;
  EXPECT_TRUE(VENT_ALB(s(), d, "4300001", true, "430"));
  EXPECT_EQ(base::rtrim(d.XNOMCLI), "CLIENTE UNO");
  EXPECT_EQ(d.XDTOLINEA, 5);
  EXPECT_EQ(d.totals.XDTO, 2);
  // The call leaves column and row at their defaults, 23 and 4, which is where the account's name
  // is written.
  EXPECT_EQ(at(4, 23, 11), "CLIENTE UNO");
}

TEST_F(DeliveryNotes, AnInvoicedCustomerNoteCannotBeEditedOrDeleted) {
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001", {{"R1", 2, 100}});
  // The value goes into the current record, so this relies on ALBARAN still standing on the note
  // just added.
  data::put(albaran_area(s()), &data::AlbaranRecord::FACTURA, std::string("A     1"));
  // Each space closes the refusal box of the key before it. There is no "S" in the script because
  // a refused delete never reaches its confirmation.
  term().keys({key::kEnter, key::kSpace, key::kF4, key::kSpace, key::kF10});
  run(kCustomerNote);
  EXPECT_TRUE(ever_shown("No se puede modificar el albaran mientras figure facturado."));
  EXPECT_TRUE(ever_shown("No se puede borrar el albaran mientras figure facturado."));
  EXPECT_EQ(notes(), 1u);
  // The sale of 2 still counts in the stock, so the refused delete did not undo the effect of the
  // lines.
  EXPECT_EQ(stock("R1"), -2);
}

TEST_F(DeliveryNotes, ASupplierNoteWithAnInvoiceReferenceCanBeEditedAndDeleted) {
  add_note_with_lines(kSupplierNote, "P", 1, date(1997, 3, 1), "4000001", {{"R1", 10, 50}});
  data::put(albaran_area(s()), &data::AlbaranRecord::FACTURA, std::string("FRA-22"));
  // Esc in the header ends the edit without a question, so F4 can follow directly and the "S"
  // belongs to the delete. Esc among the lines does ask, as the tests that leave from there show.
  term().keys({key::kEnter, key::kEsc, key::kF4});
  term().text("S");
  term().keys({key::kF10});
  run(kSupplierNote);
  EXPECT_TRUE(ever_shown("Edite el albarán. Pulse <F10> al acabar."));
  EXPECT_EQ(notes(), 0u);
  EXPECT_EQ(stock("R1"), 0);
  expect_figures_agree();
}

// Notes 1, 2, 3 dated the 10th, 1st and 5th: a search by date on the 5th finds note 3, PgDn
// goes on by date to note 1 and stays there, PgUp goes back to note 2.
TEST_F(DeliveryNotes, SearchByDateThenPagesInDateOrder) {
  const uint32_t n1 = add_note(kCustomerNote, "A", 1, date(1997, 3, 10), "4300001");
  const uint32_t n2 = add_note(kCustomerNote, "A", 2, date(1997, 3, 1), "4300001");
  const uint32_t n3 = add_note(kCustomerNote, "A", 3, date(1997, 3, 5), "4300002");
  // Dated after every customer note: were paging not confined to the kind, PgDn from note 1, dated
  // the 10th, would arrive here.
  add_note(kSupplierNote, "A", 4, date(1997, 3, 20), "4000001");
  struct Case {
    std::vector<int> keys;
    uint32_t shown;
  };
  const std::vector<Case> cases = {
      {{}, n3}, {{key::kPgDn}, n1}, {{key::kPgDn, key::kPgDn}, n1}, {{key::kPgUp}, n2}};
  for (const Case& c : cases) {
    // The option is chosen by its digit, and the six digits of the date, day first, fill the
    // field; neither needs an Enter.
    term().keys({key::kF7, '3'});
    term().text("050397");
    for (int k : c.keys) term().key(k);
    term().key(key::kF10);
    run(kCustomerNote);
    // The screen is left straight after the last movement, so the remembered record tells which
    // note was on display.
    EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], c.shown) << c.keys.size();
  }
  EXPECT_TRUE(ever_shown(10, 29, "BUSQUEDA DE ALBARANES"));
}

TEST_F(DeliveryNotes, SearchByNumberAndByAccountAndNumber) {
  add_note(kCustomerNote, "A", 1, date(1997, 3, 10), "4300001");
  const uint32_t n2 = add_note(kCustomerNote, "A", 2, date(1997, 3, 1), "4300002");
  const uint32_t n3 = add_note(kCustomerNote, "A", 3, date(1997, 3, 5), "4300001");
  term().keys({key::kF7, '1', 'A'});
  term().text("2");
  term().keys({key::kEnter, key::kF10});
  run(kCustomerNote);
  EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], n2);
  term().keys({key::kF7, '2'});
  // The account fills its field after seven characters and the "A" falls into the series. Note 2
  // belongs to the other account, so the search from number 2 passes over to note 3.
  term().text("4300001A");
  term().text("2");
  term().keys({key::kEnter, key::kF10});
  run(kCustomerNote);
  EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], n3);  // first of the account from number 2
}

TEST_F(DeliveryNotes, NewNoteWithLinesSavesHeaderLinesAndStock) {
  new_note_header("4300001");
  term().keys({key::kF6});
  type_line("R1", "4");
  type_line("R2", "3");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  ASSERT_EQ(notes(), 1u);
  const data::AlbaranRecord a = header(1);
  EXPECT_EQ(a.BRUTO, 380 + 57);  // 4 x 100 and 3 x 20, 5 % off each line
  // 2 % of 437 is 8.74, rounded to 9, which leaves 428.
  EXPECT_EQ(a.TOTAL, 437 - 9);   // 2 % note discount
  EXPECT_EQ(a.RECIBIDO, "S");
  // The Enter that finished R2 opened a third line. It stayed empty and is not stored, so two
  // records remain.
  EXPECT_EQ(line_records(kCustomerNote, "A", 1).size(), 2u);
  EXPECT_EQ(stock("R1"), -4);
  EXPECT_EQ(stock("R2"), -3);
  EXPECT_TRUE(ever_shown(11, 2, "R1"));
  expect_figures_agree();
}

TEST_F(DeliveryNotes, ALineNotDeliveredMakesTheNoteNotDelivered) {
  new_note_header("4300001");
  term().keys({key::kF6});
  term().text("R1");
  term().keys({key::kEnter, key::kEnter});
  // The two Enters before this left the reference and the description, so the "N" replaces the
  // proposed delivered flag.
  term().text("N");  // one character: on to the quantity
  term().text("2");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  EXPECT_EQ(header(1).RECIBIDO, "N");
  // A quantity sold but not delivered is carried in the article's PENDSAL, and one such line is
  // enough to turn the header's RECIBIDO to "N".
  EXPECT_EQ(article("R1").PENDSAL, 2);
  expect_figures_agree();
}

TEST_F(DeliveryNotes, ANewNoteHasOneEmptyLineWithTheAccountsDiscountAndDownAddsNoOther) {
  new_note_header("4300001");
  term().keys({key::kF6, key::kDown, key::kDown, key::kEsc});
  term().text("S");  // cancel the note
  term().keys({key::kF10});
  run(kCustomerNote);
  // dtemp keeps the lines of the last edit even when the note was abandoned, which is why the line
  // can be inspected after the screen has ended. Two Downs on an empty line left just that one.
  ASSERT_EQ(dtemp_area(s()).record_count(), 1u);
  EXPECT_EQ(dtemp_line(1).DESCUEN, 5);
  EXPECT_TRUE(ever_shown(11, 64, "  5.00"));
  EXPECT_TRUE(ever_shown("¿Cancelar operación (S/N)?"));
  EXPECT_EQ(notes(), 0u);
}

TEST_F(DeliveryNotes, DeletingAMiddleLineAndTheOnlyLine) {
  add_note_with_lines(kSupplierNote, "P", 1, date(1997, 3, 1), "4000001",
                      {{"R1", 1, 50}, {"R2", 2, 10}, {"R3", 3, 2}});
  // F4 among the lines removes the current one at once; the "S" that follows confirms the save. F4
  // on the note itself does ask first.
  term().keys({key::kEnter, key::kF6, key::kDown, key::kF4, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kSupplierNote);
  std::vector<uint32_t> recs = line_records(kSupplierNote, "P", 1);
  ASSERT_EQ(recs.size(), 2u);
  // R3 has moved up into second place, so the remaining lines keep their order.
  EXPECT_EQ(base::rtrim(stored_line(recs[1]).NUMREF), "R3");
  EXPECT_EQ(stock("R2"), 0);
  EXPECT_EQ(stock("R3"), 3);
  expect_figures_agree();

  add_note_with_lines(kSupplierNote, "P", 2, date(1997, 3, 2), "4000001", {{"R1", 5, 50}});
  // The screen reopens on the remembered note P/1, so one PgDn is needed to reach P/2.
  term().keys({key::kPgDn, key::kEnter, key::kF6, key::kF4, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kSupplierNote);
  EXPECT_TRUE(line_records(kSupplierNote, "P", 2).empty());
  EXPECT_EQ(area(data::kAreaDtemp).record_count(), 1u);  // the one empty line
  // The purchase of 5 from note P/2 is taken back and the 1 from note P/1 remains.
  EXPECT_EQ(stock("R1"), 1);
  expect_figures_agree();
}

// Sale prices 100, 90, 80 with 100 proposed: each Tab on the price takes the next one; Tab on
// the quantity does nothing.
TEST_F(DeliveryNotes, TabOnThePriceCyclesTheArticlesPrices) {
  struct Case {
    int tabs_on_price;
    int tabs_on_quantity;
    double price;
  };
  // The cycle wraps round: from 100 one Tab gives 90, two give 80, three return to 100 and four
  // give 90 again.
  for (const Case& c : {Case{1, 0, 90}, Case{2, 0, 80}, Case{3, 0, 100}, Case{4, 0, 90},
                        Case{0, 1, 100}}) {
    new_note_header("4300001");
    term().keys({key::kF6});
    term().text("R1");
    term().keys({key::kEnter, key::kEnter, key::kEnter});
    term().text("1");
    for (int k = 0; k < c.tabs_on_quantity; ++k) term().key(key::kTab);
    term().key(key::kEnter);
    for (int k = 0; k < c.tabs_on_price; ++k) term().key(key::kTab);
    term().keys({key::kF10});
    // "N" declines the save, so each case starts from the same tables, while dtemp still holds the
    // line whose price is checked.
    term().text("N");
    term().keys({key::kF10});
    run(kCustomerNote);
    EXPECT_EQ(dtemp_line(1).PUNIT, c.price) << c.tabs_on_price << " " << c.tabs_on_quantity;
  }
  EXPECT_EQ(notes(), 0u);
}

TEST_F(DeliveryNotes, ATextLineIsSavedWithoutAnArticleAndShown) {
  new_note_header("4300001");
  term().keys({key::kF6});
  // A reference that begins with an asterisk marks a text line, which is accepted although ARTIC
  // has no such article.
  term().text("*PORTES");
  term().keys({key::kEnter});
  term().text("PORTES PAGADOS");
  // The first five Enters leave the description, flag, quantity, price and discount untouched, so
  // the quantity is saved as 0.
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  const std::vector<uint32_t> recs = line_records(kCustomerNote, "A", 1);
  ASSERT_EQ(recs.size(), 1u);
  const data::DesgloseRecord line = stored_line(recs[0]);
  EXPECT_EQ(base::rtrim(line.DESCRI), "PORTES PAGADOS");
  EXPECT_EQ(line.CANTIDAD, 0);
  const console::Screen& last = term().shots().back();
  EXPECT_EQ(last.text_at(11, 2, 7), "*PORTES");
  EXPECT_EQ(last.text_at(11, 18, 14), "PORTES PAGADOS");
  expect_figures_agree();
}

TEST_F(DeliveryNotes, AnUnknownArticleIsRefusedAndADescriptionNeedsAReference) {
  new_note_header("4300001");
  term().keys({key::kF6});
  term().text("NOEXISTE");
  term().keys({key::kEnter, key::kSpace, key::kEsc});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  EXPECT_TRUE(ever_shown("El artículo no existe."));
  term().shots().clear();
  new_note_header("4300001");
  // An empty reference may be left with Enter. It is refused only once the line has been gone
  // through with a description in it, hence the five Enters before the box appears.
  term().keys({key::kF6, key::kEnter});
  term().text("SOLO TEXTO");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  term().keys({key::kSpace, key::kEsc});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  // The box breaks the text at its width.
  EXPECT_TRUE(ever_shown("El código de referencia del artículo no puede estar en"));
  EXPECT_TRUE(ever_shown(6, 10, "blanco."));
  EXPECT_EQ(notes(), 0u);
}

TEST_F(DeliveryNotes, EditingASavedNoteRewritesItsLinesAndStock) {
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001", {{"R1", 2, 100}, {"R2", 1, 20}});
  EXPECT_EQ(stock("R1"), -2);
  // Line 1: the quantity from 2 to 7.
  term().keys({key::kEnter, key::kF6, key::kEnter, key::kEnter, key::kEnter});
  term().text("7");
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  // The old effect is replaced, not added to: the result is -7, where counting both quantities
  // would give -9.
  EXPECT_EQ(stock("R1"), -7);
  EXPECT_EQ(stock("R2"), -1);
  // 7 x 100 plus 1 x 20. The account's 5 % line discount is proposed for new lines and does not
  // touch the stored ones.
  EXPECT_EQ(header(1).BRUTO, 720);
  expect_figures_agree();
}

TEST_F(DeliveryNotes, TheLastNoteShownIsRememberedPerKind) {
  add_note(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");
  const uint32_t second = add_note(kCustomerNote, "A", 2, date(1997, 3, 2), "4300001");
  const uint32_t supplier = add_note(kSupplierNote, "P", 1, date(1997, 3, 2), "4000001");
  term().keys({key::kPgDn, key::kF10});
  run(kCustomerNote);
  term().keys({key::kF10});
  run(kSupplierNote);
  term().keys({key::kF10});
  run(kCustomerNote);
  // The third run moved nowhere, so still finding note 2 here shows that the supplier run in
  // between did not disturb the customer position.
  EXPECT_EQ(remembered_notes(s()).last_record[kCustomerNote], second);
  EXPECT_EQ(remembered_notes(s()).last_record[kSupplierNote], supplier);
}


TEST_F(DeliveryNotes, TheNotesTemplateVariables) {
  const uint32_t r = add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001",
                                         {{"R1", 2, 100}});
  table::WorkArea& a = albaran_area(s());
  a.go_to(r);
  // The figures are written straight into the current record, which is why the area is first moved
  // to the note.
  data::put(a, &data::AlbaranRecord::DTO, 2.0);
  data::put(a, &data::AlbaranRecord::PIVA, 16.0);
  data::put(a, &data::AlbaranRecord::BRUTO, 200.0);
  DocumentWork d;
  d.XTIPOALB = kCustomerNote;
  a.set_order(1);
  a.go_to(r);
  LEE_PCLI(s(), d, false);
  const auto got = note_variables(s(), d);
  // Worked from the header: 2 % of 200 is 4, leaving 196; 16 % of 196 is 31.36, shown as 31; the
  // net is 227. A zero surcharge gives an empty text. XTIM is 0 because no line has been read,
  // while the printed note below shows 200.
  const std::map<std::string, std::string> want = {
      {"XCUE", "4300001"}, {"XNOM", "CLIENTE UNO"}, {"XALB", "A/1"}, {"XFEC", "01-03-97"},
      {"XTFEC", " 1 de Marzo de 1997"}, {"XPI", "16"}, {"XTOT", "196"}, {"XBRU", "200"},
      {"XIVA", "31"}, {"XREC", ""}, {"XNET", "227"}, {"XTNET", "DOSCIENTAS VEINTISIETE"},
      {"XINET", "#227#"}, {"XPD", "2,0"}, {"XDTO", "4"}, {"XTIM", "0"}};
  for (const auto& [name, value] : want) EXPECT_EQ(got.at(name), value) << name;
}

// F8 on a customer note: the format of its kind, the device chosen, and the note printed
// with its lines (the real LEEDESG: a text line of quantity 0 shows its reference,
// description and prices with decimals only) on the printer's file.
class NotePrinting : public DeliveryNotes {
 protected:
  NotePrinting() {
    const uint32_t r = add_note_with_lines(
        kCustomerNote, "A", 1, date(1997, 3, 1), "4300001",
        {{"R1", 2, 100}, {"*", 0, 55, 0, "S", "PORTES GRATIS"}});
    table::WorkArea& a = albaran_area(s());
    a.go_to(r);
    data::put(a, &data::AlbaranRecord::DTO, 2.0);
    data::put(a, &data::AlbaranRecord::PIVA, 16.0);
    data::put(a, &data::AlbaranRecord::BRUTO, 200.0);
    s().tables().commit_all();
  }
  void add_format(std::string_view tipo, std::string_view text, int lineas) {
    printing::testing::add_format(s(), "NOTA", tipo, lineas, text);
    // Called after each format is stored, so that one added between two runs of the same test is
    // offered in the second.
    printing::CARGFORM(s());
  }
  void add_printer() { printing::testing::add_file_printer(s(), "nota.prn"); }
  std::string printed() {
    // Binary mode keeps the carriage returns and control bytes that the comparison includes. A
    // file that does not exist reads as an empty text.
    std::ifstream in(s().data_dir() / "nota.prn", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A field is as wide as its placeholder, braces included: the ten characters of the DES one cut
  // "PORTES GRATIS" to "PORTES GRA". The part between @INI_DESG and @FIN_DESG is repeated for the
  // lines of the note.
  static constexpr const char* kFormat =
      "{CUE   } {NOM       } {ALB} {TFEC             }\r\n"
      "@INI_DESG\r\n"
      "@{REF} {DES     } { CAN}{ PUN1  }{ PUN}{ PRE}{ PD}|\r\n"
      "@FIN_DESG\r\n"
      "$NTOT {TOT} IVA {IVA} NET {NET}$n TIM {TIM} {INET  }";
};

TEST_F(NotePrinting, FEightPrintsTheNoteOnTheChosenPrinter) {
  add_format("2", kFormat, 6);
  add_format("1", "PROVEEDOR", 6);  // of another kind: not offered
  add_printer();
  // The device list opens on the screen; one Down reaches the printer and two reach the PDF.
  term().keys({key::kF8, key::kDown, key::kEnter});
  term().keys({key::kEnter, key::kF10});  // the box that names the printer's file
  run(kCustomerNote);
  EXPECT_TRUE(ever_shown(15, 25, "╔═══Elija dispositivo:════╗"));
  // The output has six line ends, matching the 6 lines given for the format, and ESC E and ESC F
  // stand where it has $N and $n. The literals are split after the escapes because \x takes in
  // every hexadecimal digit that follows, and E, F and 4 are such digits.
  EXPECT_EQ(printed(),
            "\x12"
            "4300001  CLIENTE UNO  A/1    1 de Marzo de 1997\r\n"
            "R1    LINEA R1        2    100,0   100   200     |\r\n"
            "*     PORTES GRA            55,0                 |\r\n"
            "\r\n"
            "\x1b" "ETOT 196   IVA 31    NET 227  \x1b" "F TIM 200   #227#   \r\n"
            "\r\n"
            "\x12\x12");
}

TEST_F(NotePrinting, FEightToPdfNamesTheFileAfterTheNote) {
  add_format("2", kFormat, 6);
  add_printer();
  term().keys({key::kF8, key::kDown, key::kDown, key::kEnter});  // after the printer
  term().keys({key::kSpace, key::kF10});  // the box that names the file
  run(kCustomerNote);
  // The name is built from the kind, the series and the number padded to six digits.
  EXPECT_TRUE(std::filesystem::exists(s().data_dir() / "pdf" / "ALB-2-A-000001.pdf"));
}

TEST_F(NotePrinting, FEightOnTheScreenShowsThePreview) {
  add_format("2", kFormat, 6);
  term().keys({key::kF8, key::kEnter});
  term().timeout();  // the viewer waits for its key
  term().keys({key::kEsc, key::kF10});
  run(kCustomerNote);
  EXPECT_TRUE(ever_shown(2, 1, "4300001  CLIENTE UNO  A/1    1 de Marzo de 1997"));
  EXPECT_TRUE(ever_shown(3, 1, "R1    LINEA R1        2    100,0   100   200     |"));
  EXPECT_TRUE(ever_shown(6, 1, "TOT 196   IVA 31    NET 227   TIM 200   #227#"));
  EXPECT_FALSE(std::filesystem::exists(s().data_dir() / "TMP.0"));  // deleted after viewing
}

TEST_F(NotePrinting, NothingWithoutAFormatOrANoteOrWhenTheDeviceIsRefused) {
  add_format("1", "PROVEEDOR", 6);
  add_printer();
  term().keys({key::kF8, key::kF10});  // no format of kind "2": no question at all
  run(kCustomerNote);
  EXPECT_FALSE(ever_shown("Elija dispositivo:"));
  term().keys({key::kF8, key::kF10});  // a format, but no supplier note to print
  run(kSupplierNote);
  // Captured screens accumulate over the runs, so both checks that the question was absent have to
  // come before the run that does show it.
  EXPECT_FALSE(ever_shown("Elija dispositivo:"));
  add_format("2", kFormat, 6);
  term().keys({key::kF8, key::kEsc, key::kF10});
  run(kCustomerNote);
  EXPECT_TRUE(ever_shown("Elija dispositivo:"));
  EXPECT_FALSE(std::filesystem::exists(s().data_dir() / "nota.prn"));
}

// A supplier account typed in a customer note, its refusal dismissed, Up to the date and F10
// from there: the whole-note check refuses the account again and nothing is saved; once the
// account is a customer's, the note is saved with it.
TEST_F(DeliveryNotes, AnAccountRefusedAndLeftUpwardsIsRefusedAgainOnF10) {
  new_note_header("4000001");     // the group error box
  // The space closes the box, Up returns to the date, and F10 from there checks the whole note
  // without passing through the account field again.
  term().keys({key::kSpace, key::kUp, key::kF10});
  term().text("S");              // closes the same box, shown again: nothing to confirm
  term().keys({key::kEsc, key::kF10});
  run(kCustomerNote);
  EXPECT_EQ(notes(), 0u);
  int boxes = 0;
  // The captured rows hold code page 850 text, so the accented message is converted before it is
  // searched for byte by byte.
  const std::string group = base::utf8_to_cp850("El grupo de la cuenta no es correcto.");
  for (const console::Screen& shot : term().shots())
    for (int r = 0; r < console::kRows; ++r)
      if (shot.row_text(r).find(group) != std::string::npos) {
        // Counts screens that show the message, at most one per capture because of the break. A
        // box may be captured more than once, so the check below asks for at least two.
        ++boxes;
        break;
      }
  EXPECT_GE(boxes, 2);
  EXPECT_FALSE(ever_shown("Confirme nueva ficha (S/N)"));

  new_note_header("4000001");
  term().keys({key::kSpace, key::kUp, key::kF10, key::kSpace});  // refused on F10
  term().keys({key::kEnter, key::kEnter, key::kEnter});          // back on the account
  term().text("4300002");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kCustomerNote);
  ASSERT_EQ(notes(), 1u);
  EXPECT_EQ(header(1).ENTIDAD, "4300002 ");
}

// A negative number typed, then Up and F10 from the series: refused on leaving the field and
// again by the whole-note check.
TEST_F(DeliveryNotes, NumbersAreOneTo999999) {
  term().keys({key::kF3, key::kEnter});  // the series: number 1 proposed
  term().text("-5");
  // The first space closes the box raised on leaving the number, the second the one raised by F10.
  // Esc then abandons the header and the last F10 leaves the screen.
  term().keys({key::kEnter, key::kSpace, key::kUp, key::kUp, key::kF10, key::kSpace, key::kEsc,
               key::kF10});
  run(kCustomerNote);
  EXPECT_EQ(notes(), 0u);
  EXPECT_TRUE(ever_shown("El número debe estar entre 1 y 999999"));
  EXPECT_FALSE(ever_shown("Confirme nueva ficha (S/N)"));
}

// The surcharge field takes a sign and two digits: a withholding of 15 %.
TEST_F(DeliveryNotes, AWithholdingOfFifteenPercentCanBeTyped) {
  term().keys({key::kF3, key::kEnter, key::kEnter, key::kEnter});
  term().text("4000001");
  term().keys({key::kEnter, key::kEnter, key::kEnter});  // discount, invoice, IVA
  term().text("-15");
  term().keys({key::kEnter});  // the last field: on to the lines
  type_line("R1", "10");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run(kSupplierNote);
  ASSERT_EQ(notes(), 1u);
  // The sign is stored with the percentage, so a withholding is kept as a negative surcharge in
  // the same field.
  EXPECT_EQ(header(1).PREC, -15);
  EXPECT_TRUE(ever_shown(6, 40, "-15.0"));
  EXPECT_TRUE(ever_shown(21, 55, "15"));
  expect_figures_agree();
}

}  // namespace
}  // namespace sales
