#pragma once
// The fields that each `rum` error code judges, and the French words for them. Read when an error
// is recorded, so that its explanation shows the values the controls saw.
#include <span>
#include <string_view>

#include "stay/rum_record.h"
#include "stay_explanation.h"

namespace talven::explain {

// A field of the RUM record that a code judges, and on which RUM.
struct JudgedField {
  std::string_view field;  // the record field's name, as in FieldFacts
  RumField place;
  FieldRum which;
};

// What a `rum` code judges besides the record fields: a code slot of the RUM, or the line.
enum class JudgedSlot { none, diagnosis, procedure, line };

struct JudgedFields {
  std::span<const JudgedField> fields;
  JudgedSlot slot = JudgedSlot::none;
  bool table_bits = false;  // decided by the code's usable and refusal bits
};

// The fields of `rum` error `code`; none for a code the controls do not raise.
JudgedFields judged_fields(int code);

// The French words for a field (Latin-1): "date d'entrée", "DP", "acte", ...
std::string_view field_words(std::string_view field);

// True for a field whose value identifies the patient more than the RSA does: the birth date
// (the RSA keeps the age), the entry date, the full exit date (it keeps the exit month and year)
// and the postcode (it keeps the geographic code). Every other judged field, the codes
// included, is carried by the RSA or says nothing of the patient.
bool beyond_rsa(std::string_view field);

// "du premier RUM", "du RUM précédent", ... (Latin-1); empty for the RUM in error.
std::string_view field_rum_words(FieldRum which);
std::string_view field_rum_id(FieldRum which);

}  // namespace talven::explain
