/*
 * Holds the fixed column table of the airline invoice workbook, thirteen columns from A to M, and
 * hands it out as a read-only span.
 */
#include "airline/AirlineInvoiceColumns.h"

namespace brindlo::airline {

namespace {

// Each entry gives a column letter, its header text in lower case, an underscored name and the
// message for a header that differs. Entries run A to M in order, one per column, with none
// skipped.
constexpr sheet::SheetColumn kColumns[] = {
    {'A', "deb cred", "deb_cred", " Coloana A din fisier trebuie sa se numeasca \"Deb Cred\""},
    {'B', "data ch", "data_ch", " Coloana B din fisier trebuie sa se numeasca \"Data CH\""},
    {'C', "tip ch", "tip_ch", " Coloana C din fisier trebuie sa se numeasca \"Tip CH\""},
    {'D', "nr ch", "nr_ch", " Coloana D din fisier trebuie sa se numeasca \"Nr Ch\""},
    {'E', "moneda ch", "moneda_ch", " Coloana E din fisier trebuie sa se numeasca \"Moneda CH\""},
    {'F', "partener ch", "partener_ch", " Coloana F din fisier trebuie sa se numeasca \"Partener CH\""},
    {'G', "data factfi", "data_factfi", " Coloana G din fisier trebuie sa se numeasca \"Data FactFI\""},
    {'H', "nr factfi", "nr_factfi", " Coloana H din fisier trebuie sa se numeasca \"Nr FactFI\""},
    {'I', "partener factfi", "partener_factfi",
     " Coloana I din fisier trebuie sa se numeasca \"Partener FactFI\""},
    {'J', "moneda factfi", "moneda_factfi", " Coloana J din fisier trebuie sa se numeasca \"Moneda FactFI\""},
    {'K', "valoare factfi", "valoare_factfi",
     " Coloana K din fisier trebuie sa se numeasca \"Valoare FactFI\""},
    {'L', "lot", "lot", " Coloana L din fisier trebuie sa se numeasca \"LOT\""},
    {'M', "articol", "articol", " Coloana M din fisier trebuie sa se numeasca \"Articol\""},
};

} // namespace

std::span<const sheet::SheetColumn> airlineInvoiceColumns() {
    // The span views static storage, so it stays valid for the whole run.
    return kColumns;
}

} // namespace brindlo::airline
