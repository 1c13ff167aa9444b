// The lines of a document in dtemp (area 38) and DESGLOSE (area 37, order 1 by document);
// their stock effect on ARTIC (area 33).  Reads and updates the document working set
// (XBRUTO, XRECIBIDO, D_RECORDS).

#include "sales/document_lines.h"

#include <set>
#include <string>
#include <vector>

#include "native/record_lists.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "sales/record_changes.h"
#include "sales/stock_effect.h"
#include "sales/totals.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace sales {
namespace {

using data::DesgloseRecord;
using data::DtempRecord;

bool blank(std::string_view text) { return base::rtrim(text).empty(); }

double net_of(const DesgloseRecord& l) { return FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN); }

// A line of dtemp as a line of the document.
DesgloseRecord document_line(const DtempRecord& t, DocumentKind kind, std::string_view series,
                             double number, base::Date date, std::string_view account) {
  DesgloseRecord l;
  l.TIPO = kind_text(kind);
  l.SERIE = std::string(series);
  l.NUMALB = number;
  l.FECHA = date;
  l.ENTIDAD = std::string(account);
  // An invoice line is delivered whatever it held.
  l.RECIBIDO = kind == DocumentKind::kInvoice ? "S" : t.RECIBIDO;
  l.NUMREF = t.NUMREF;
  l.DESCRI = t.DESCRI;
  l.CANTIDAD = t.CANTIDAD;
  l.PUNIT = t.PUNIT;
  l.DESCUEN = t.DESCUEN;
  pad_texts(l);
  return l;
}

// The stock effects of a save, applied once every line is written: what is undone, what is
// applied, and for an inventory count the articles to rebuild.
class StockEffects {
 public:
  explicit StockEffects(DocumentKind kind) : rebuild_(kind == DocumentKind::kInventory) {}
  void undo(const DesgloseRecord& line) { note(line, -1); }
  void apply(const DesgloseRecord& line) { note(line, 1); }
  void run(ui::Session& s) const {
    for (const auto& [line, factor] : effects_) adjust_line(s, line, factor);
    for (const std::string& ref : articles_) AJUARTREAL(s, ref);
  }

 private:
  void note(const DesgloseRecord& line, int factor) {
    if (rebuild_ || kind_of(line.TIPO) == DocumentKind::kInventory) {
      articles_.insert(line.NUMREF);
    } else {
      effects_.emplace_back(line, factor);
    }
  }
  bool rebuild_;
  std::vector<std::pair<DesgloseRecord, int>> effects_;
  std::set<std::string> articles_;
};

}  // namespace

void append_empty_line(ui::Session& s, const DocumentWork& doc) {
  DtempRecord empty;
  empty.DESCUEN = doc.XDTOLINEA;
  empty.RECIBIDO = doc.XRECIBIDO;
  data::append(dtemp_area(s), empty);
}

void CARGADTEMP(ui::Session& s, DocumentWork& doc, DocumentKind kind, std::string_view series,
                double number) {
  doc.D_RECORDS.clear();
  table::WorkArea& dtemp = dtemp_area(s);
  dtemp.zap();
  table::WorkArea& d = desglose_area(s);
  table::AreaGuard place(s.tables(), d);
  d.set_order(1);
  const std::string key = document_key(kind, series, number);
  doc.totals.XTOTAL = 0;
  doc.totals.XBRUTO = 0;
  DtempRecord t;
  for (d.seek(key); !d.eof() && d.key(1) == key; d.skip(1)) {
    const DesgloseRecord l = data::read<DesgloseRecord>(d);
    t.NUMREF = l.NUMREF;
    t.DESCRI = l.DESCRI;
    t.CANTIDAD = l.CANTIDAD;
    t.PUNIT = l.PUNIT;
    t.DESCUEN = l.DESCUEN;
    t.RECIBIDO = l.RECIBIDO;
    data::append(dtemp, t);
    native::append_record(doc.D_RECORDS, static_cast<int32_t>(d.recno()));
    doc.totals.XBRUTO += net_of(l);
  }
}

void GRABADTEMP(ui::Session& s, DocumentWork& doc, DocumentKind kind, std::string_view series,
                double number) {
  table::WorkArea& dtemp = dtemp_area(s);
  table::WorkArea& d = desglose_area(s);
  doc.XRECIBIDO = "S";
  if (kind == DocumentKind::kInventory) doc.XCUENTA.clear();

  // First everything the save reads: the lines to write, and the old records with what they
  // hold now.
  std::vector<DesgloseRecord> lines;
  lines.reserve(dtemp.record_count());
  for (uint32_t r = 1; r <= dtemp.record_count(); ++r) {
    dtemp.go_to(r);
    if (dtemp.deleted()) continue;
    const DtempRecord t = data::read<DtempRecord>(dtemp);
    if (blank(t.NUMREF)) continue;
    ui::PRINTMENS(s, t.DESCRI);
    if (t.RECIBIDO == "N") doc.XRECIBIDO = "N";
    lines.push_back(document_line(t, kind, series, number, doc.XFECHA, doc.XCUENTA));
  }
  struct Old {
    uint32_t recno;
    DesgloseRecord line;
  };
  std::vector<Old> reusable, left_over;
  const std::size_t loaded = native::record_count(doc.D_RECORDS);
  for (std::size_t i = 1; i <= loaded; ++i) {
    const auto r = static_cast<uint32_t>(native::VM(doc.D_RECORDS, static_cast<double>(i)));
    // A record number that no longer names a line of the table is not reused.
    if (r < 1 || r > d.record_count()) continue;
    d.go_to(r);
    if (d.deleted()) continue;
    (reusable.size() < lines.size() ? reusable : left_over).push_back({r, data::read<DesgloseRecord>(d)});
  }

  // Then the writes: the old records rewritten, the new lines appended whole, the records
  // left over deleted; and last the stock of every article they touch.
  StockEffects effects(kind);
  std::size_t k = 0;
  for (; k < reusable.size(); ++k) {
    d.go_to(reusable[k].recno);
    write_changes(d, reusable[k].line, lines[k]);
    effects.undo(reusable[k].line);
    effects.apply(lines[k]);
  }
  for (; k < lines.size(); ++k) {
    data::append(d, lines[k]);
    effects.apply(lines[k]);
  }
  for (const Old& old : left_over) {
    d.go_to(old.recno);
    d.delete_record();
    effects.undo(old.line);
  }
  effects.run(s);
}

void BORRADESG(ui::Session& s, DocumentKind kind, std::string_view series, double number) {
  table::WorkArea& d = desglose_area(s);
  d.set_order(1);
  const std::string key = document_key(kind, series, number);
  std::vector<uint32_t> records;
  for (d.seek(key); !d.eof() && d.key(1) == key; d.skip(1)) records.push_back(d.recno());
  StockEffects effects(kind);
  for (uint32_t r : records) {
    d.go_to(r);
    effects.undo(data::read<DesgloseRecord>(d));
    d.delete_record();
  }
  effects.run(s);
  d.seek(key);
}

}  // namespace sales
