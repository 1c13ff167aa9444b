#include "masters/article_figures.h"

#include <string>

#include "data/catalogue.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace masters {
ArticleFigures figures_from_lines(ui::Session& s, std::string_view reference,
                                  const std::function<void(uint32_t recno)>& on_line) {
  ArticleFigures f;
  table::WorkArea* lines = s.tables().area(data::kAreaDesglose);
  if (lines == nullptr) return f;
  AreaPlace keep(*lines);
  lines->set_order(2);
  table::DbfFile& t = lines->table();
  const int f_numref = t.field_index("NUMREF");
  const int f_tipo = t.field_index("TIPO");
  const int f_recibido = t.field_index("RECIBIDO");
  const int f_cantidad = t.field_index("CANTIDAD");
  const int f_punit = t.field_index("PUNIT");
  const int f_descuen = t.field_index("DESCUEN");
  const int f_fecha = t.field_index("FECHA");
  const std::string ref = base::padr(reference, t.fields()[static_cast<size_t>(f_numref)].width);
  lines->seek(ref, true);
  for (; !lines->eof() && t.raw_field(lines->recno(), f_numref) == ref; lines->skip(1)) {
    if (on_line) on_line(lines->recno());
    const char kind = t.raw_field(lines->recno(), f_tipo)[0];
    const bool received = t.raw_field(lines->recno(), f_recibido) == "S";
    const double q = lines->get(f_cantidad).number_or_zero();
    auto net = [&] {
      const double gross = q * lines->get(f_punit).number_or_zero();
      return base::round(gross - gross * lines->get(f_descuen).number_or_zero() / 100, 0);
    };
    switch (kind) {
      case '1':
        if (received) {
          f.ENTRADAS += q;
          f.VALENT += net();
          f.STOCKREAL += q;
        } else {
          f.PENDENT += q;
        }
        break;
      case '2':
      case '4':
        if (received || kind == '4') {
          f.SALIDAS += q;
          f.VALSAL += net();
          f.STOCKREAL -= q;
        } else {
          f.PENDSAL += q;
        }
        break;
      case '7':
        f.FECHA = lines->get(f_fecha).date_or_empty();
        f.INICIAL = q;
        f.STOCKREAL = q;
        break;
      default:
        break;
    }
  }
  for (double* x : {&f.ENTRADAS, &f.SALIDAS, &f.PENDENT, &f.PENDSAL, &f.INICIAL, &f.VALSAL,
                    &f.VALENT, &f.STOCKREAL}) {
    *x = base::round(*x, 2);
  }
  return f;
}

void put_figures(table::WorkArea& artic, const ArticleFigures& f) {
  artic.put("ENTRADAS", base::Value(f.ENTRADAS));
  artic.put("SALIDAS", base::Value(f.SALIDAS));
  artic.put("PENDENT", base::Value(f.PENDENT));
  artic.put("PENDSAL", base::Value(f.PENDSAL));
  artic.put("INICIAL", base::Value(f.INICIAL));
  artic.put("FECHA", base::Value(f.FECHA));
  artic.put("STOCKREAL", base::Value(f.STOCKREAL));
  artic.put("VALSAL", base::Value(f.VALSAL));
  artic.put("VALENT", base::Value(f.VALENT));
}

}  // namespace masters
