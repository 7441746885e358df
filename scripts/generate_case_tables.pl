#!/usr/bin/perl
# Writes src/utils/strings/unicode/case_runs.inc to standard output, from the Unicode data that comes with Perl.
# Scripts can see these mappings, so they stay at one version of Unicode whichever Perl runs this.
use strict;
use warnings;
use Unicode::UCD qw(prop_invmap);

my %pages = map { $_ => 1 } (0x00 .. 0x05, 0x10, 0x13, 0x1C .. 0x1F, 0x21, 0x24, 0x2C, 0x2D, 0xA6, 0xA7, 0xAB, 0xFF,
                             0x104, 0x10C, 0x118, 0x16E, 0x1E9);
my @title_case_letters = (0x1C5, 0x1C8, 0x1CB, 0x1F2);

sub is_known { return chr(shift) =~ /\p{Present_In=12.1}/ }

# Code point => the distance to its mapping.
sub read_distances {
    my ($starts, $targets) = prop_invmap(shift);
    my %distances;
    for my $range (grep { $targets->[$_] } 0 .. $#$starts - 1) {
        my $distance = $targets->[$range] - $starts->[$range];
        for my $from ($starts->[$range] .. $starts->[$range + 1] - 1) {
            $distances{$from} = $distance if $pages{$from >> 8} && is_known($from) && is_known($from + $distance);
        }
    }
    return \%distances;
}

# Code points that lie one or two apart and move by the same distance make a run.
sub print_runs {
    my ($name, $distances) = @_;
    my @runs;
    for my $from (sort { $a <=> $b } keys %$distances) {
        my $run = $runs[-1];
        my $gap = $run ? $from - $run->{last} : 0;
        if ($run && $run->{distance} == $distances->{$from} && $gap <= 2 && $gap == ($run->{step} // $gap)) {
            @$run{qw(last step)} = ($from, $gap);
        } else {
            push @runs, {first => $from, last => $from, distance => $distances->{$from}};
        }
    }
    my @rows = map { sprintf '{0x%04X, 0x%04X, %d, %d},', $_->{first}, $_->{last}, $_->{step} // 1, $_->{distance} } @runs;
    print "\nconstexpr CaseRun ${name}[] = {\n";
    print '    ', join(' ', splice @rows, 0, 3), "\n" while @rows;
    print "};\n";
}

my $lower = read_distances('Simple_Lowercase_Mapping');
delete @$lower{@title_case_letters};

print "// Made by scripts/generate_case_tables.pl; do not edit.\n// clang-format off\n";
print_runs('kToLowerRuns', $lower);
print_runs('kToUpperRuns', read_distances('Simple_Uppercase_Mapping'));
