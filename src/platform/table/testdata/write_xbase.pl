# Writes the reference table with Perl XBase: write_xbase.pl FILE.dbf
use strict;
use warnings;
use utf8;
use XBase;
use Encode qw(encode);

my $table = XBase->create(name => $ARGV[0],
  field_names => ['NOMBRE', 'IMPORTE', 'FECHA', 'ACTIVO', 'NOTAS'],
  field_types => ['C', 'N', 'D', 'L', 'M'],
  field_lengths => [20, 10, 8, 1, 10],
  field_decimals => [0, 2, 0, 0, 0]) or die XBase->errstr;
$table->set_record(0, encode('cp850', 'Señor Núñez'), 1234.5, '20261222', 1,
                   encode('cp850', 'Año nuevo: ñ á é í ó ú')) or die $table->errstr;
$table->set_record(1, 'borrado', -3, '', 0, '') or die $table->errstr;
$table->set_record(2, 'largo', 0.25, '19990131', undef, ('x' x 700) . 'fin') or die $table->errstr;
$table->delete_record(1) or die $table->errstr;
$table->close;
