/*
 * Turns a numeric error code into fixed French text by a linear search through a constant table.
 * The table is private to this file, so rum_error_label is the one way to reach it, and a new code
 * needs just a new row. Nothing is built or changed at run time, so lookups need no set-up and can
 * come in any order.
 */
#include "controls/rum_error_labels.h"

namespace talven {
namespace {

struct RumErrorLabel {
  int code;
  // Points to a string literal, which lives as long as the program; nobody frees it.
  const char* label;
};

// Accented letters are written as octal escapes, so the bytes stay Latin-1 whatever the encoding
// of the source. An octal escape ends after three digits; a hexadecimal one would swallow a
// following c or d, as in "pr\351c\351dent". The numbering has gaps: 11 is followed by 13, so 12
// has no label.
constexpr RumErrorLabel rum_error_labels[] = {
    {10, "num\351ro RSS diff\351rent de celui du premier RUM"},
    {11, "num\351ro RSS vide"},
    {13, "date de naissance vide"},
    {14, "date de naissance : caract\350re invalide"},
    {15, "date de naissance incoh\351rente avec la date d'entr\351e"},
    {16, "sexe vide ou non num\351rique"},
    {17, "sexe ni 1 ni 2"},
    {19, "date d'entr\351e vide"},
    {20, "date d'entr\351e : caract\350re invalide"},
    {21, "date d'entr\351e impossible"},
    {23, "date d'entr\351e diff\351rente de la date de sortie du RUM pr\351c\351dent"},
    {24, "mode d'entr\351e vide"},
    {25, "mode d'entr\351e et provenance incompatibles"},
    {26, "premier RUM : mode d'entr\351e incoh\351rent"},
    {27, "mode d'entr\351e incoh\351rent avec le RUM pr\351c\351dent"},
    {28, "date de sortie vide"},
    {29, "date de sortie : caract\350re invalide"},
    {30, "date de sortie impossible"},
    {32, "date de sortie ant\351rieure \340 la date d'entr\351e"},
    {33, "mode de sortie vide"},
    {34, "mode de sortie et destination incompatibles"},
    {35, "dernier RUM : mode de sortie incoh\351rent"},
    {36, "nombre de s\351ances : caract\350re invalide"},
    {37, "nombre de s\351ances non nul dans un RSS de plusieurs RUM"},
    {39, "date de naissance impossible"},
    {40, "DP vide, commen\347ant par U \340 Y, ou non utilisable"},
    {41, "DP : caract\350re invalide"},
    {42, "DAS : caract\350re invalide"},
    {43, "acte : caract\350re invalide"},
    {44, "date de naissance trop courte"},
    {45, "date de naissance diff\351rente de celle du premier RUM"},
    {46, "sexe diff\351rent de celui du premier RUM"},
    {47, "date d'entr\351e trop courte"},
    {48, "date de sortie trop courte"},
    {49, "mode de sortie incoh\351rent avec le RUM suivant"},
    {50, "plus d'un jour entre une sortie et une entr\351e en mode 0"},
    {51, "DR : caract\350re invalide"},
    {53, "provenance vide pour un mode d'entr\351e 0, 6 ou 7"},
    {54, "destination vide pour un mode de sortie 0, 6 ou 7"},
    {55, "nombre de DAS vide"},
    {56, "nombre de DAS : caract\350re invalide ou sup\351rieur \340 15"},
    {57, "nombre d'actes vide"},
    {58, "nombre d'actes : caract\350re invalide"},
    {59, "ligne RUM de version ou de longueur incorrecte"},
    {61, "num\351ro RSS : caract\350re invalide"},
    {62, "num\351ro d'unit\351 m\351dicale vide"},
    {64, "date d'entr\351e post\351rieure \340 la date du jour"},
    {65, "date de sortie post\351rieure \340 la date du jour"},
    {66, "nombre de s\351ances sup\351rieur \340 40"},
    {67, "DP non utilisable"},
    {68, "DP refus\351"},
    {70, "DAS non utilisable"},
    {71, "DAS refus\351"},
    {73, "acte non utilisable"},
    {74, "acte refus\351"},
    {75, "num\351ro FINESS vide"},
    {76, "num\351ro FINESS : caract\350re invalide"},
    {77, "ann\351e d'entr\351e ant\351rieure \340 1985"},
    {78, "code s\351jour court invalide pour un s\351jour d'au plus un jour"},
    {79, "indicateur X invalide"},
    {80, "code postal vide"},
    {81, "code postal : caract\350re invalide"},
    {82, "poids : caract\350re invalide"},
    {83, "zone de remplissage non vide"},
    {94, "DR non utilisable"},
    {95, "DR refus\351"},
};

}  // namespace

// Compares codes for equality row by row, so the rows need not be sorted. The first match wins: a
// second row with the same code would never be returned.
const char* rum_error_label(int code) {
  for (const RumErrorLabel& entry : rum_error_labels) {
    if (entry.code == code) return entry.label;
  }
  // Reached for gaps such as 12 and for negative codes alike; callers must test for null before
  // they print.
  return nullptr;
}

}  // namespace talven
