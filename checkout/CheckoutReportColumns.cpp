/*
 * Holds the fixed column table of the Checkout report and hands it out as a read-only span. Each
 * entry pairs a sheet column letter with the lower-case header text expected there, the field name
 * it fills, and the message naming the header that column must carry.
 */
#include "checkout/CheckoutReportColumns.h"

namespace brindlo::checkout {

namespace {

constexpr sheet::SheetColumn kColumns[] = {
    {'B', "action type", "action_type", " Coloana B din fisier trebuie sa se numeasca \"Action Type\""},
    {'C', "payment id", "payment_id", " Coloana C din fisier trebuie sa se numeasca \"Payment ID\""},
    {'D', "holding currency", "holding_currency",
     " Coloana D din fisier trebuie sa se numeasca \"Holding Currency\""},
    {'E', "breakdown type", "breakdown_type",
     " Coloana E din fisier trebuie sa se numeasca \"Breakdown Type\""},
    {'F', "holding currency amount", "holding_currency_amount",
     " Coloana F din fisier trebuie sa se numeasca \"Holding Currency Amount\""},
    {'G', "udf 2", "udf_2", " Coloana G din fisier trebuie sa se numeasca \"UDF 2\""},
    {'H', "udf 3", "udf_3", " Coloana H din fisier trebuie sa se numeasca \"UDF 3\""},
    {'I', "requested on utc", "requested_on_utc",
     " Coloana I din fisier trebuie sa se numeasca \"Requested On UTC\""},
    {'J', "processed on utc", "processed_on_utc",
     " Coloana J din fisier trebuie sa se numeasca \"Processed On UTC\""},
    {'K', "compania aeriana", "compania_aeriana",
     " Coloana K din fisier trebuie sa se numeasca \"Compania Aeriana\""},
    {'L', "nr bilet", "nr_bilet", " Coloana L din fisier trebuie sa se numeasca \"Nr bilet\""},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run; it always covers the
// same eleven entries, B through L, in sheet order.
std::span<const sheet::SheetColumn> checkoutReportColumns() {
    return kColumns;
}

} // namespace brindlo::checkout
