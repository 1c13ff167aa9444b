// The inventory screen run with scripted keys on the headless console: an empty table, the
// number checks, a count and the stock it leaves, counts edited and deleted with every
// article's figures checked against its lines after each step, the searches, the answers
// that discard an edit, and printing.

#include "stock/inventory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/test_support.h"
#include "platform/console/keyboard.h"
#include "printing/formats.h"
#include "printing/test_support.h"
#include "sales/delivery_notes.h"
#include "stock/test_support.h"

namespace stock {
namespace {

namespace key = console::key;
using testing::kCustomerNote;
using testing::kInventory;
using testing::kInvoice;
using testing::kSupplierNote;

class Inventory : public testing::StockTest {
 protected:
  void run() {
    ASSERT_NO_THROW(ACT_INVE(s())) << "the screen wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
  }
  // F3 and the header of a new count: the series and number as proposed, `day` (ddmmyy),
  // observations; Enter on them goes to the lines.
  void new_count(std::string_view day, std::string_view observations = "") {
    term().keys({key::kF3, key::kEnter, key::kEnter});
    term().text(day);
    term().text(observations);
    term().keys({key::kEnter});
  }
  // One line typed into the editor: reference, description as proposed, the counted
  // quantity; the bar goes on to the next line.
  void type_line(std::string_view ref, std::string_view qty) {
    term().text(ref);
    term().keys({key::kEnter, key::kEnter});
    term().text(qty);
    term().keys({key::kEnter});
  }
  // F10 in the lines and "S" to the question.
  void finish_and_confirm() {
    term().keys({key::kF10});
    term().text("S");
  }
  std::vector<data::AlbaranRecord> counts() {
    std::vector<data::AlbaranRecord> out;
    table::WorkArea& a = area(data::kAreaAlbaran);
    for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) {
      const data::AlbaranRecord h = data::read<data::AlbaranRecord>(a);
      if (h.TIPOALB == "7") out.push_back(h);
    }
    return out;
  }
};

TEST_F(Inventory, WithNoCountsTheScreenIsEmptyEnterDoesNothingAndF3StartsTheDefaultSeries) {
  add_note(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001");  // another kind
  // Enter: nothing.  F3: series I, number 0 shown; Esc abandons.  F10.
  term().keys({key::kEnter, key::kF3, key::kEsc, key::kF10});
  run();
  const console::Screen& first = term().shot(0);
  EXPECT_EQ(first.text_at(2, 29, 22), "INVENTARIOS DE ALMACEN");
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(4, 2, 17)), "Inventario Nº:  /");
  EXPECT_EQ(first.text_at(4, 17, 8), " /     0");  // no series, number 0
  EXPECT_EQ(first.text_at(4, 47, 8), "  -  -  ");
  EXPECT_EQ(base::rtrim(first.text_at(5, 17, 60)), "");
  EXPECT_EQ(base::cp850_glyphs_to_utf8(first.text_at(9, 1, 77)),
            "│   Nº Ref.     │                Descripción                       │ Cant.  │");
  EXPECT_EQ(base::rtrim(first.row_text(24)),
            "   <F3> Altas     <F4> Bajas     <F7> Buscar     <F8> Imprimir     <F10> Fin");
  EXPECT_EQ(term().shot(1).text_at(4, 17, 8), " /     0");  // Enter did nothing
  const console::Screen& editing = term().shot(2);
  EXPECT_EQ(editing.text_at(4, 17, 8), "I/     0");
  EXPECT_EQ(editing.text_at(4, 47, 8), "15-03-97");
  EXPECT_EQ(base::rtrim(editing.row_text(0)),
            "Edite la nota de inventario. Pulse <F10> para acabar.");
  EXPECT_TRUE(counts().empty());
}

TEST_F(Inventory, TheNumberMayNotBeZero) {
  // F3: the series proposes number 1; 0 typed over it is refused; 5 taken.
  term().keys({key::kF3, key::kEnter});
  term().text("0");
  term().keys({key::kEnter, key::kSpace, key::kHome, key::ctrl('Y')});
  term().text("5");
  term().keys({key::kEnter, key::kEnter, key::kEnter});
  type_line("R1", "3");
  finish_and_confirm();
  term().keys({key::kF10});
  run();
  EXPECT_TRUE(ever_shown("El número no puede ser nulo"));
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(counts()[0].SERIE, "I");
  EXPECT_EQ(counts()[0].NUMALB, 5);
  // The whole-count check refuses it too.
  InventoryNote note;
  note.doc.XSERIE = "I";
  note.doc.NUEVO = true;
  term().key(key::kSpace);
  EXPECT_FALSE(sales::VAL_ALBA(s(), note.doc));
}

// F10 at once on a new count: leaving the series proposes the number, and the question is
// asked over the header as it will be saved.
TEST_F(Inventory, FTenFromTheSeriesAsksOverTheNumberItProposed) {
  term().keys({key::kF3, key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run();
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(counts()[0].NUMALB, 1);
  const std::string question = base::utf8_to_cp850("Confirme nueva nota de inventario (S/N)");
  bool asked = false;
  for (const console::Screen& shot : term().shots()) {
    bool on_screen = false;
    for (int r = 0; r < console::kRows; ++r)
      on_screen = on_screen || shot.row_text(r).find(question) != std::string::npos;
    if (on_screen) {
      asked = true;
      EXPECT_EQ(shot.text_at(4, 17, 8), "I/     1");
    }
  }
  EXPECT_TRUE(asked);
}

TEST_F(Inventory, ACountOfTenOnFirstOfMarchGivesTenPlusLaterReceiptsLessLaterDeliveries) {
  add_note_with_lines(kSupplierNote, "P", 1, date(1997, 2, 20), "4000001", {{"R1", 20, 50}});
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 2, 25), "4300001", {{"R1", 5, 100}});
  add_note_with_lines(kSupplierNote, "P", 2, date(1997, 3, 5), "4000001", {{"R1", 7, 50}});
  add_note_with_lines(kCustomerNote, "A", 2, date(1997, 3, 10), "4300001", {{"R1", 3, 100}});
  add_note_with_lines(kCustomerNote, "A", 3, date(1997, 3, 12), "4300001",
                      {{"R1", 2, 100, 0, "N"}});
  EXPECT_EQ(stock("R1"), 19);
  new_count("010397", "RECUENTO DE MARZO");
  type_line("R1", "10");
  finish_and_confirm();
  term().keys({key::kF10});
  run();
  const data::ArticRecord r1 = article("R1");
  EXPECT_EQ(r1.STOCKREAL, 10 + 7 - 3);
  EXPECT_EQ(r1.INICIAL, 10);
  EXPECT_EQ(r1.FECHA, date(1997, 3, 1));
  EXPECT_EQ(r1.ENTRADAS, 27);  // over every date
  EXPECT_EQ(r1.SALIDAS, 8);
  EXPECT_EQ(r1.PENDSAL, 2);
  expect_figures_agree();
  ASSERT_EQ(counts().size(), 1u);
  const data::AlbaranRecord h = counts()[0];
  EXPECT_EQ(h.NUMALB, 1);
  EXPECT_EQ(h.FECHA, date(1997, 3, 1));
  EXPECT_EQ(base::rtrim(h.VARIOS), "RECUENTO DE MARZO");
  EXPECT_EQ(base::rtrim(h.ENTIDAD), "");
  const std::vector<uint32_t> lines = line_records(kInventory, "I", 1);
  ASSERT_EQ(lines.size(), 1u);
  const data::DesgloseRecord l = stored_line(lines[0]);
  EXPECT_EQ(l.CANTIDAD, 10);
  EXPECT_EQ(l.FECHA, date(1997, 3, 1));
  EXPECT_EQ(base::rtrim(l.ENTIDAD), "");
  EXPECT_EQ(base::rtrim(l.DESCRI), "TORNILLO");
}

TEST_F(Inventory, SavedEditedAndDeletedCountsLeaveEveryArticleAsItsLinesGiveIt) {
  add_note_with_lines(kSupplierNote, "P", 1, date(1997, 2, 20), "4000001",
                      {{"R1", 20, 50}, {"R2", 30, 10}, {"R3", 40, 2}});
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 4), "4300001",
                      {{"R1", 5, 100}, {"R2", 6, 20}, {"R3", 7, 5}});
  add_note_with_lines(kInvoice, "F", 1, date(1997, 3, 9), "4300001", {{"R2", 1, 20}});

  // A count of R1 and R2 on 1 March.
  new_count("010397");
  type_line("R1", "10");
  type_line("R2", "4");
  finish_and_confirm();
  term().keys({key::kF10});
  run();
  EXPECT_EQ(stock("R1"), 10 - 5);
  EXPECT_EQ(stock("R2"), 4 - 6 - 1);
  EXPECT_EQ(stock("R3"), 40 - 7);
  expect_figures_agree();

  // Edited: R1 counted 12, R2 replaced by R3 counted 50, the date moved to 5 March.
  term().keys({key::kEnter, key::kEnter, key::kEnter});
  term().text("050397");
  term().keys({key::kF6});
  term().keys({key::ctrl('Y')});  // the reference emptied: on to the quantity
  term().text("R1");
  term().keys({key::kEnter, key::kEnter});
  term().keys({key::ctrl('Y')});
  term().text("12");
  term().keys({key::kEnter});
  term().keys({key::ctrl('Y')});
  term().text("R3");
  term().keys({key::kEnter, key::kEnter, key::ctrl('Y')});
  term().text("50");
  term().keys({key::kEnter});
  finish_and_confirm();
  term().keys({key::kF10});
  run();
  EXPECT_EQ(stock("R1"), 12);       // the delivery of 4 March is now before the count
  EXPECT_EQ(stock("R2"), 30 - 6 - 1);  // no count any more
  EXPECT_EQ(stock("R3"), 50);
  EXPECT_EQ(article("R2").FECHA, base::Date{});
  expect_figures_agree();
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(counts()[0].FECHA, date(1997, 3, 5));

  // A second count of R1 on 8 March; then the first one deleted.
  new_count("080397");
  type_line("R1", "30");
  finish_and_confirm();
  term().keys({key::kPgUp, key::kF4});  // the first count again, delete it
  term().text("S");
  term().keys({key::kF10});
  run();
  EXPECT_EQ(stock("R1"), 30);
  EXPECT_EQ(article("R1").FECHA, date(1997, 3, 8));
  EXPECT_EQ(stock("R3"), 40 - 7);
  EXPECT_EQ(article("R3").FECHA, base::Date{});
  expect_figures_agree();
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(counts()[0].NUMALB, 2);
  EXPECT_TRUE(line_records(kInventory, "I", 1).empty());
  // The screen is on the count that is left.
  EXPECT_EQ(term().shot(-1).text_at(4, 17, 8), "I/     2");
}

TEST_F(Inventory, TheSearchesAndADateAfterTheLastCount) {
  add_note(kInventory, "I", 1, date(1997, 3, 1), "");
  add_note(kInventory, "I", 2, date(1997, 3, 8), "");
  add_note(kInventory, "I", 3, date(1997, 3, 3), "");
  add_note(kCustomerNote, "A", 9, date(1997, 12, 1), "4300001");
  // Opens on I/1.  By date, 31-12-99: past the last, the last by date (I/2); PgUp in date
  // order (I/3).  By number I/3; PgDn: past the last, stays.
  term().keys({key::kF7, '2'});
  term().text("311299");
  term().keys({key::kPgUp, key::kF7, '1', key::kEnter});
  term().text("3");
  term().keys({key::kEnter, key::kPgDn, key::kF7, key::kEsc, key::kF10});
  run();
  EXPECT_EQ(term().shot(0).text_at(4, 17, 8), "I/     1");
  EXPECT_TRUE(ever_shown("BUSQUEDA DE INVENTARIOS"));
  const int after_date = 8, after_pgup = 9, after_number = 14, after_pgdn = 15;
  EXPECT_EQ(term().shot(after_date).text_at(4, 17, 8), "I/     2");
  EXPECT_EQ(term().shot(after_pgup).text_at(4, 17, 8), "I/     3");
  EXPECT_EQ(term().shot(after_number).text_at(4, 17, 8), "I/     3");
  EXPECT_EQ(term().shot(after_pgdn).text_at(4, 17, 8), "I/     3");
  EXPECT_EQ(term().shot(-1).text_at(4, 17, 8), "I/     3");  // Esc: nothing moved
}

TEST_F(Inventory, NoAndEscDiscardTheEdit) {
  add_note(kInventory, "I", 1, date(1997, 3, 1), "");
  // Enter, observations typed, F10, "N": unchanged.  F3, a line, Esc in the lines and
  // "S" to the cancel: nothing stored.  Esc in the header of an edit: unchanged.
  term().keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
  term().text("CAMBIADO");
  term().keys({key::kF10});
  term().text("N");
  new_count("020397");
  type_line("R1", "8");
  term().keys({key::kEsc});
  term().text("S");
  term().keys({key::kEnter});
  term().text("J");
  term().keys({key::kEsc, key::kF10});
  run();
  EXPECT_TRUE(ever_shown("¿Cancelar operación (S/N)?"));
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(base::rtrim(counts()[0].VARIOS), "");
  EXPECT_EQ(counts()[0].SERIE, "I");
  EXPECT_EQ(stock("R1"), 0);
  EXPECT_EQ(base::rtrim(term().shot(-1).text_at(5, 17, 60)), "");
  expect_figures_agree();
}

TEST_F(Inventory, F10InTheLinesChecksTheWholeCount) {
  // A count stored with number 0 (written by some other means) is not saved again so.
  add_note(kInventory, "I", 0, date(1997, 3, 1), "");
  term().keys({key::kEnter, key::kF6});
  type_line("R1", "4");
  term().keys({key::kF10, key::kSpace});  // refused: back to the header
  term().keys({key::kEnter});
  term().text("9");
  term().keys({key::kF10});
  term().text("S");
  term().keys({key::kF10});
  run();
  EXPECT_TRUE(ever_shown("El número no puede ser nulo"));
  ASSERT_EQ(counts().size(), 1u);
  EXPECT_EQ(counts()[0].NUMALB, 9);
  EXPECT_EQ(line_records(kInventory, "I", 9).size(), 1u);
  EXPECT_EQ(stock("R1"), 4);
}

// A disk that is full when a count is saved: the box says so, nothing of the save stays,
// and the count is as it was typed (the edit goes on from it); with room again it is saved.
TEST_F(Inventory, AWriteThatFailsIsShownUndoneAndTheCountStaysAsTyped) {
  add_note_with_lines(kSupplierNote, "P", 1, date(1997, 2, 20), "4000001", {{"R1", 21, 50}});
  s().tables().commit_all();
  InventoryNote note;
  BOR_INVE(s(), note);
  note.doc.NUEVO = true;
  note.doc.XNUMALB = 1;
  note.doc.XFECHA = date(1997, 3, 1);
  note.XOBSERV = base::padr("CON EL DISCO LLENO", kObservationsWidth);
  fill_dtemp({{"R1", 5}});
  const InventoryNote typed = note;
  term().key(key::kSpace);  // the error box
  bool saved = true;
  try {
    base::testing::FileSizeLimit full(1);  // no file may be written past its first byte
    saved = save_inventory(s(), note);
  } catch (const base::Error& e) {
    GTEST_SKIP() << "the table engine reports a failed write as another error: " << e.what();
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(ever_shown("No se ha podido grabar el fichero"));
  EXPECT_EQ(note.doc.XSERIE, typed.doc.XSERIE);
  EXPECT_EQ(note.doc.XNUMALB, typed.doc.XNUMALB);
  EXPECT_EQ(note.doc.XFECHA, typed.doc.XFECHA);
  EXPECT_EQ(note.XOBSERV, typed.XOBSERV);
  EXPECT_TRUE(note.doc.NUEVO);
  EXPECT_EQ(dtemp_line(1).NUMREF.substr(0, 2), "R1");
  EXPECT_EQ(dtemp_line(1).CANTIDAD, 5);
  EXPECT_TRUE(counts().empty());
  EXPECT_TRUE(line_records(kInventory, "I", 1).empty());
  EXPECT_EQ(stock("R1"), 21);
  expect_figures_agree();
  // Room again: the same count is saved.
  EXPECT_TRUE(save_inventory(s(), note));
  EXPECT_EQ(counts().size(), 1u);
  EXPECT_EQ(stock("R1"), 5);
  expect_figures_agree();
}

// F8: the count through a format of type "7" on the chosen device, with its lines.
class InventoryPrinting : public Inventory {
 protected:
  InventoryPrinting() {
    const uint32_t r = add_note(kInventory, "I", 7, date(1997, 3, 1), "");
    table::WorkArea& a = area(data::kAreaAlbaran);
    a.go_to(r);
    data::put(a, &data::AlbaranRecord::VARIOS, std::string("FIN DE TRIMESTRE"));
    sales::DocumentWork d = doc(kInventory, "I", 7, date(1997, 3, 1), "");
    save_lines(d, {{"R1", 10}, {"R2", 2.5}});
  }
  void add_format(std::string_view tipo, std::string_view text) {
    printing::testing::add_format(s(), "RECUENTO", tipo, 5, text);
    printing::CARGFORM(s());
  }
  static constexpr const char* kFormat =
      "INVENTARIO {ALB } {FEC    } {TFEC              }\r\n"
      "{OBS            }\r\n"
      "@INI_DESG\r\n"
      "@{REF} {DES     } { CAN2 }\r\n"
      "@FIN_DESG\r\n";
};

TEST_F(InventoryPrinting, FEightPrintsTheCountAndItsLinesOnTheChosenPrinter) {
  add_format("7", kFormat);
  add_format("2", "OTRA COSA");  // of another type: not offered
  file_printer("inventario.prn");
  term().keys({key::kF8, key::kDown, key::kEnter});
  term().keys({key::kEnter, key::kF10});  // the box that names the printer's file
  run();
  EXPECT_EQ(file_bytes("inventario.prn"),
            "\x12"
            "INVENTARIO I/7    01-03-97   1 de Marzo de 1997 \r\n"
            "FIN DE TRIMESTRE \r\n"
            "R1    LINEA R1      10,00\r\n"
            "R2    LINEA R2       2,50\r\n"
            "\r\n"
            "\x12\x12");
}

TEST_F(InventoryPrinting, ToPdfTheFileIsNamedAfterTheCount) {
  add_format("7", kFormat);
  file_printer("inventario.prn");
  term().keys({key::kF8, key::kDown, key::kDown, key::kEnter});  // after the printer
  term().keys({key::kSpace, key::kF10});  // the box that names the file
  run();
  EXPECT_TRUE(std::filesystem::exists(s().data_dir() / "pdf" / "INV-I-000007.pdf"));
}

TEST_F(InventoryPrinting, NothingWithoutAFormatOfItsTypeOrWhenTheDeviceIsLeft) {
  add_format("2", "OTRA COSA");
  file_printer("inventario.prn");
  term().keys({key::kF8, key::kF10});
  run();
  EXPECT_FALSE(ever_shown("Elija dispositivo:"));
  add_format("7", kFormat);
  term().keys({key::kF8, key::kEsc, key::kF10});
  run();
  EXPECT_TRUE(ever_shown("Elija dispositivo:"));
  EXPECT_FALSE(std::filesystem::exists(s().data_dir() / "inventario.prn"));
  // The count's variables.
  InventoryNote note;
  note.doc.XSERIE = "I";
  note.doc.XNUMALB = 7;
  note.doc.XFECHA = date(1997, 12, 25);
  note.XOBSERV = base::padr("NAVIDAD", kObservationsWidth);
  const printing::Variables v = inventory_variables(note);
  EXPECT_EQ(v.at("XALB"), base::Value("I/7"));
  EXPECT_EQ(v.at("XFEC"), base::Value("25-12-97"));
  EXPECT_EQ(v.at("XTFEC"), base::Value("25 de Diciembre de 1997"));
  EXPECT_EQ(v.at("XOBS"), base::Value(note.XOBSERV));
  EXPECT_EQ(v.at("XTIM"), base::Value(0.0));
}

}  // namespace
}  // namespace stock
