/*
 * Builds the Checkout grid's design: twenty columns in display order, each with a field, a pixel
 * width, a display format and an optional caption. It also names the amount field and the currency
 * field that the footer sums by.
 */
#include "checkout/TransactionGrid.h"

namespace brindlo::checkout {

namespace {

QList<ui::GridColumn> transactionGridColumns() {
    using ui::DisplayFormat;
    // The defaults make a column Text with an empty caption; actiune is the only column given a
    // caption, "articol".
    const auto c = [](const char* field, int width, DisplayFormat format = DisplayFormat::Text,
                      const char* caption = "") {
        return ui::GridColumn{QString::fromLatin1(field), QString::fromLatin1(caption), width, format};
    };
    return {c("requested_on_utc", 115, DisplayFormat::DateTime),
            c("processed_on_utc", 115, DisplayFormat::DateTime),
            c("action_type", 188),
            c("breakdown_type", 188),
            c("payment_id", 203),
            c("holding_currency", 64),
            c("holding_currency_amount", 117, DisplayFormat::Amount),
            c("udf_2", 100),
            c("udf_3", 100),
            c("compania_aeriana", 116),
            c("nr_bilet", 100),
            c("err_ins_kiv", 276),
            c("actiune", 177, DisplayFormat::Text, "articol"),
            c("data_fin_kiv", 89, DisplayFormat::ShortDate),
            c("tip_fin_kiv", 71),
            c("nr_fin_kiv", 115),
            c("data_com_kiv", 103, DisplayFormat::ShortDate),
            c("tip_com_kiv", 92),
            c("nr_com_kiv", 115),
            c("data_ins_log", 130, DisplayFormat::DateTime)};
}

} // namespace

ui::GridDesign transactionGridDesign() {
    // The second and third members name the field that is summed and the field the sums are
    // grouped by; both are columns in the list above.
    return {transactionGridColumns(), QStringLiteral("holding_currency_amount"),
            QStringLiteral("holding_currency")};
}

} // namespace brindlo::checkout
