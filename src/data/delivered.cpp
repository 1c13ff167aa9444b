#include "data/delivered.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// The control-code help list of the format editor: every placeholder a document format may
// use (typed between braces; the value of the variable "X" + code), the last-page form of a
// placeholder, and the printer attribute codes ("$" + letter, typed as they are).
struct Code {
  std::string code;
  std::string text;  // at most 60 characters
};
std::vector<Code> codes() {
  using namespace base::literals;
  return {
    // Printer attributes, typed as they are (first, so that typing "$" finds them).
    {"$N"_cp, "Impresora: negrita (escríbalo sin llaves)"_cp},
    {"$n"_cp, "Impresora: fin de negrita"_cp},
    {"$C"_cp, "Impresora: letra comprimida"_cp},
    {"$c"_cp, "Impresora: fin de letra comprimida"_cp},
    {"$D"_cp, "Impresora: doble ancho"_cp},
    {"$d"_cp, "Impresora: fin de doble ancho"_cp},
    {"$S"_cp, "Impresora: subrayado"_cp},
    {"$s"_cp, "Impresora: fin de subrayado"_cp},
    // The company (parameters).
    {"ENOM"_cp, "Empresa: nombre"_cp},
    {"EDIR"_cp, "Empresa: dirección"_cp},
    {"ELOC"_cp, "Empresa: población"_cp},
    {"ECP"_cp, "Empresa: código postal"_cp},
    {"EPRO"_cp, "Empresa: provincia"_cp},
    {"ECYL"_cp, "Empresa: código postal y población"_cp},
    {"ECYP"_cp, "Empresa: código postal y provincia"_cp},
    {"ECIF"_cp, "Empresa: C.I.F."_cp},
    {"ETLF"_cp, "Empresa: teléfono"_cp},
    // The customer or supplier of the document.
    {"CUE"_cp, "Cuenta del cliente o proveedor"_cp},
    {"NOM"_cp, "Nombre del cliente o proveedor"_cp},
    {"RAS"_cp, "Razón social"_cp},
    {"DIR"_cp, "Dirección"_cp},
    {"LOC"_cp, "Población"_cp},
    {"PRO"_cp, "Provincia"_cp},
    {"CP"_cp, "Código postal"_cp},
    {"CYL"_cp, "Código postal y población"_cp},
    {"CYP"_cp, "Código postal y provincia"_cp},
    {"CIF"_cp, "C.I.F. / N.I.F."_cp},
    {"FPA"_cp, "Forma de pago"_cp},
    {"TEL"_cp, "Teléfono"_cp},
    {"FAX"_cp, "Fax"_cp},
    {"TLX"_cp, "Télex"_cp},
    // The document.
    {"ALB"_cp, "Serie/Número del documento"_cp},
    {"FAC"_cp, "Factura (serie/número)"_cp},
    {"FEC"_cp, "Fecha del documento (dd-mm-aa)"_cp},
    {"TFEC"_cp, "Fecha del documento con el mes en letra"_cp},
    {"PAG"_cp, "Número de página"_cp},
    {"OBS"_cp, "Observaciones del inventario"_cp},
    {"BRU"_cp, "Importe bruto"_cp},
    {"PD"_cp, "Porcentaje de descuento (en una línea, el de la línea)"_cp},
    {"DTO"_cp, "Importe del descuento (en una línea, el de la línea)"_cp},
    {"TOT"_cp, "Base imponible"_cp},
    {"PI"_cp, "Porcentaje de I.V.A."_cp},
    {"IVA"_cp, "Importe del I.V.A."_cp},
    {"PR"_cp, "Porcentaje de recargo o retención"_cp},
    {"REC"_cp, "Importe del recargo o retención"_cp},
    {"NET"_cp, "Total líquido"_cp},
    {"TNET"_cp, "Total líquido en letra"_cp},
    {"INET"_cp, "Total líquido entre almohadillas (#1.234#)"_cp},
    {"NET2"_cp, "Timbre: 0,5% del líquido más 125"_cp},
    {"NET3"_cp, "Total líquido más el timbre"_cp},
    {"TIM"_cp, "Suma de los importes brutos de las líneas"_cp},
    {"DCO"_cp, "Suma de los descuentos de las líneas"_cp},
    {"VEN1"_cp, "Vencimiento del 1er. plazo"_cp},
    {"VEN2"_cp, "Vencimiento del 2º plazo"_cp},
    {"VEN3"_cp, "Vencimiento del 3er. plazo"_cp},
    {"VEN4"_cp, "Vencimiento del 4º plazo"_cp},
    {"VENS"_cp, "Vencimientos con importe, separados por comas"_cp},
    {"IMP1"_cp, "Importe del 1er. plazo"_cp},
    {"IMP2"_cp, "Importe del 2º plazo"_cp},
    {"IMP3"_cp, "Importe del 3er. plazo"_cp},
    {"IMP4"_cp, "Importe del 4º plazo"_cp},
    {"ºNET"_cp, "Total líquido, sólo en la última página (º delante)"_cp},
    // One line of the document (the line template after "@").
    {"REF"_cp, "Línea: referencia del artículo"_cp},
    {"DES"_cp, "Línea: descripción"_cp},
    {"CAN"_cp, "Línea: cantidad"_cp},
    {"CAN1"_cp, "Línea: cantidad con 1 decimal"_cp},
    {"CAN2"_cp, "Línea: cantidad con 2 decimales"_cp},
    {"UNI"_cp, "Línea: unidad de medida del artículo"_cp},
    {"PUN"_cp, "Línea: precio unitario"_cp},
    {"PUN1"_cp, "Línea: precio unitario con 1 decimal"_cp},
    {"PUN2"_cp, "Línea: precio unitario con 2 decimales"_cp},
    {"PU2"_cp, "Línea: precio unitario neto de descuento"_cp},
    {"PRB"_cp, "Línea: importe bruto"_cp},
    {"PRE"_cp, "Línea: importe neto"_cp},
    // One delivery note of an invoice (the note template after "#").
    {"ALBF"_cp, "Albarán facturado: serie/número"_cp},
    {"FECF"_cp, "Albarán facturado: fecha"_cp},
    {"BRUF"_cp, "Albarán facturado: importe bruto"_cp},
    {"DTOF"_cp, "Albarán facturado: descuento"_cp},
    {"PDAF"_cp, "Albarán facturado: porcentaje de descuento"_cp},
    {"TOTF"_cp, "Albarán facturado: total"_cp},
    {"TOTB"_cp, "Suma de los brutos de los albaranes"_cp},
    {"TOTD"_cp, "Suma de los descuentos de los albaranes"_cp},
    {"PDA"_cp, "Porcentaje de descuento sobre los albaranes"_cp},
    {"ALB1"_cp, "Primer albarán de la factura"_cp},
  };
}

void write_codigos(const fs::path& dir) {
  const TableDef& def = codigos_table();
  table::DbfFile::create(dir, def.file, def.fields)->close();
  table::Workspace ws(dir);
  table::WorkArea& list = ws.use(def.area, def.file);
  check_layout<CodigosRecord>(list);
  const int code_width = field_width(&CodigosRecord::CODIGO);
  const int text_width = field_width(&CodigosRecord::NOMBRE);
  for (const Code& c : codes()) {
    if (static_cast<int>(c.code.size()) > code_width ||
        static_cast<int>(c.text.size()) > text_width) {
      throw std::logic_error("control code " + c.code + " does not fit codigos.ext");
    }
    CodigosRecord r;
    r.CODIGO = c.code;
    r.NOMBRE = c.text;
    append(list, r);
  }
  ws.close_all();
}

// The parameter record of the template, marked deleted: the first-run mark (the colour
// question comes at the first start).
void write_paramsa_record(const fs::path& dir, const std::string& file, bool demo) {
  ParamsaRecord r = blank_record<ParamsaRecord>();
  r.MAXNIVEL = 7;
  r.GRPCLIE = "43";
  r.GRPPROV = "40";
  r.DEFIVA = 16;
  r.DEFREC = 4.0;
  r.DEFTIPO = stored(InvoiceType::kOfNotes);
  r.IVAINC = "N";
  r.SFACT = "A";
  r.SPCLI = "A";
  r.SPPRO = "A";
  r.SINVE = "A";
  r.COLOR = false;
  if (demo) {
    r.NOMEMP = "SUMINISTROS VELMORA, S.L.";
    r.DIREMP = "Calle Mayor, 14";
    r.LOCEMP = "MADRID";
    r.CPEMP = "28013";
    r.PROEMP = "MADRID";
    r.CIFEMP = "B-28123456";
    r.TLFEMP = "91 555 12 34";
    r.DEFCLI = "4300000";
  }
  table::Workspace ws(dir);
  table::WorkArea& a = ws.use(kAreaParamsa, file);
  check_layout<ParamsaRecord>(a);
  append(a, r);
  a.delete_record();
  ws.close_all();
}

}  // namespace

void write_data_directory(const fs::path& dir, bool demo) {
  // A company's directory is never written over: its parameters, printers and memos would go.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == ".dbf" || ext == ".dbt") {
      throw std::runtime_error(dir.string() + " already holds tables (" +
                               it->path().filename().string() + "); give a new directory");
    }
  }
  fs::create_directories(dir);
  for (const TableDef& def : upgradable_tables()) {
    const std::string base(def.base);
    // The template of the current layout; formul's memo template comes along as ".nut".
    table::DbfFile::create(dir, base + ".nue", def.fields)->close();
    if (def.base == "paramsa") write_paramsa_record(dir, base + ".nue", demo);
    if (fs::exists(dir / (base + ".dbt"))) fs::rename(dir / (base + ".dbt"), dir / (base + ".nut"));
    if (fs::exists(dir / (base + ".DBT"))) fs::rename(dir / (base + ".DBT"), dir / (base + ".nut"));
  }
  // The delivered tables that the first start does not make from a template.
  fs::copy_file(dir / "paramsa.nue", dir / "paramsa.dbf", fs::copy_options::overwrite_existing);
  fs::copy_file(dir / "impres.nue", dir / "impres.dbf", fs::copy_options::overwrite_existing);
  write_codigos(dir);
}

}  // namespace data
