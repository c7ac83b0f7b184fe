/*
 * Compares two identities field by field, using only the fields that their shared kind fills in;
 * identities of different kinds never match.
 */
#include "platform/file_identity.h"

namespace talven {

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FileIdentity::Kind::regular:
      return a.device == b.device && a.index == b.index;
    case FileIdentity::Kind::absent:
      return a.device == b.device && a.index == b.index && a.name == b.name;
    case FileIdentity::Kind::by_path:
      return a.name == b.name;
    case FileIdentity::Kind::not_a_file:
      // Even one directory compared with itself gives false.
      return false;
  }
  return false;
}

}  // namespace talven
