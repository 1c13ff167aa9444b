# Prints every record of a table as read by Perl XBase, in the format of read_dbfread.py.
use strict;
use warnings;
use XBase;
use Encode qw(decode);

binmode STDOUT, ':encoding(UTF-8)';
my $table = XBase->new(name => $ARGV[0]) or die XBase->errstr;
my @types = map { $table->field_type($_) } $table->field_names;
for my $i (0 .. $table->last_record) {
  my ($deleted, @values) = $table->get_record($i);
  die $table->errstr unless defined $deleted;
  my @out = ($deleted ? '*' : ' ');
  for my $k (0 .. $#values) {
    my ($v, $t) = ($values[$k], $types[$k]);
    if (!defined $v) { push @out, $t eq 'M' ? '' : 'None'; next; }
    if ($t eq 'N' || $t eq 'F') { push @out, sprintf('%.4f', $v); }
    elsif ($t eq 'L') { push @out, $v ? 'T' : 'F'; }
    elsif ($t eq 'D') { push @out, $v =~ /^(\d{4})(\d\d)(\d\d)$/ ? "$1-$2-$3" : 'None'; }
    else { my $s = decode('cp850', $v); $s =~ s/ +$//; push @out, $s; }
  }
  print join('|', @out), "\n";
}
