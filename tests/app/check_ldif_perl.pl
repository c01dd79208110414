#!/usr/bin/perl
# Reads LDIF address books with Perl's Net::LDAP::LDIF, a second LDIF parser
# beside python-ldap, and checks what a directory server would refuse: a
# record the parser cannot read, a group that lists a member twice, an
# attribute with an empty value.
#
# Usage: check_ldif_perl.pl LDIF...
# Exit status: 0 when every file passes, 1 with the problems printed, 2 when
# Net::LDAP (Debian package libnet-ldap-perl) is not installed.
use strict;
use warnings;

eval { require Net::LDAP::LDIF; 1 } or do {
    print "Net::LDAP::LDIF is not installed\n";
    exit 2;
};

my @problems;
for my $path (@ARGV) {
    my $reader = Net::LDAP::LDIF->new($path, "r", onerror => undef, raw => qr/.*/);
    unless ($reader) {
        push @problems, "$path: cannot be opened";
        next;
    }
    while (not $reader->eof()) {
        my $entry = $reader->read_entry();
        if ($reader->error()) {
            push @problems, "$path: the parser refused a record: " . $reader->error()
                . " in: " . ($reader->error_lines() // "");
            next;
        }
        next unless $entry;
        my $dn = $entry->dn();
        for my $name ($entry->attributes()) {
            my @values = $entry->get_value($name);
            push @problems, "$path: $dn has an empty $name" if grep { $_ eq "" } @values;
            if (lc($name) eq "member") {
                my %seen;
                push @problems, "$path: $dn lists a member twice" if grep { $seen{$_}++ } @values;
            }
        }
    }
    $reader->done();
}
print "$_\n" for @problems;
exit(@problems ? 1 : 0);
