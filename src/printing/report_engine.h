#ifndef PRINTING_REPORT_ENGINE_H
#define PRINTING_REPORT_ENGINE_H

// The columnar listing engine shared by every listing (stock movements, article and customer
// lists, invoice control lists, price lists).
//
// The listing context is the session's listing variables (ui::Globals): COLUMNA, FORM,
// INFO, VALTOT, SUBTOT (32 entries; column i of the listing is entry i-1), N_CAMPOS,
// TITULO[4], LEYENDA[2], NOLIN, NOPAG and LIS_MENS.  A listing, between ACTIVAIMP and
// APAGAIMP:
//
//   s.g.NOPAG = 1; s.g.NOLIN = 0;
//   s.g.TITULO = {"LISTADO DE ARTICULOS", "", "", ""};
//   s.g.LEYENDA = {"|REFERENCIA|DESCRIPCION      |   STOCK|", ""};
//   RELLENACOL(s, "|X         |X                |######.#|");
//   CABECERA(s);
//   for each record: s.g.LIS_MENS = ...; s.g.INFO[1] = ref; s.g.INFO[3] = name;
//                    s.g.INFO[5] = stock; LIN_GENE(s); SUM_GENE(s);
//   TOT_GENE(s);
//
// A column mask is read as: "|" a column of its own (a rule; its value stays "|"); a run of
// "X" a text column; a run of "9" or "#" with the "." and "," inside it a numeric column whose
// picture is that run ("#" columns are totalled); a blank ends a run.  Widths run to the next
// column, the last one to the width of LEYENDA[1].  Values too long for their column are
// cut; totals are not.
//
// On the spreadsheet device (print_device.h) the engine also gives the job's Spreadsheet
// its rows, from the columns of the mask that are not rules: the header row from the column
// legend (LEYENDA[1] and LEYENDA[2] under each column), one row per detail line (numbers
// as numbers with the decimals of their picture, texts whole), one per subtotal and total
// block with the totals of the "#" columns, and one per group_title.

#include <string_view>

namespace ui {
class Session;
}

namespace printing {

// Most columns of a mask.
inline constexpr int kMaxColumns = 32;

// Sets up the columns from `mask`: FORM empty, VALTOT 0, INFO "|", COLUMNA 0, then parsed.
// SUBTOT is left as it is.  A mask of more than 32 columns is a base::RuntimeError.
bool RELLENACOL(ui::Session& s, std::string_view mask);
// Starts a page and prints its header.
void CABECERA(ui::Session& s);
// Prints one detail line from INFO, after a page header when NOLIN is past I_NLINEAS.
void LIN_GENE(ui::Session& s);
// Adds INFO to VALTOT / SUBTOT on the "#" columns.
void SUM_GENE(ui::Session& s);
void SUB_GENE(ui::Session& s);
// The subtotal block (from SUBTOT, which it does not clear) and the total block (VALTOT).
void STO_GENE(ui::Session& s);
void TOT_GENE(ui::Session& s);
// Marks the start of a group of the listing titled `title` (the account or the article a
// grouped listing prints under): a row of its own in a spreadsheet.  Prints nothing; the
// listing prints its group title as it does on every device.
void group_title(ui::Session& s, std::string_view title);

}  // namespace printing

#endif
