/*
 * Defines the format's fixed tables: the tag dictionary expanded row by row from the rows file
 * through TAG_ROW, the file kinds, the record types and the dictionary versions. TffKindMask reads
 * a kind's mask by its index. Each dictionary row takes its ident hash at compile time when its
 * ext field is 0 and 0 otherwise; two further fields start as 0 and -1 in every row.
 */
#include "tag_dictionary.h"

// clang-format off
TagDictRow g_TagDictionary[TAGROW_COUNT] = {
#define TAG_ROW(name, ident, first, last, type, mask, fast, mandatory, counting, index_bound, \
                ext, ext_bound, scan)                                                       \
  {ident, (ext) == 0 ? TffIdentHash(ident) : 0u, first, last, type, mask, fast, mandatory,  \
   counting, 0, -1, index_bound, ext, ext_bound, scan},
#include "tag_dictionary_rows.inc"
#undef TAG_ROW
};

// Each kind's mask is its own bit, except the first row's mask, which has all bits set. The row
// order is the kind number, since TffKindMask indexes this table directly. Two rows share one
// ident and differ in mask, extension and text.
const FileKindRow g_FileKinds[TFF_KIND_COUNT] = {
  {0xFFFFFFFFu, "BVTFF",   "*",     "BV Tagged Format Files"},
  {0x00000001u, "BVTTTR",  "BTU",   "TTTR raw data files"},
  {0x00000002u, "DERURUZ", "BHU",   "TCSPC histogram files"},
  {0x00000010u, "BVRESLT", "BVRES", "Result files"},
  {0x00000020u, "BVCOMNT", "BKO",   "User comment files"},
  {0x00000100u, "BVDEFLT", "BZS",   "User settings"},
  {0x00001000u, "BVDEFLT", "BFS",   "Factory settings"},
  {0x00100000u, "BVCHECK", "BCK",   "Brondvale TTTR Check point file"},
  {0x00200000u, "BVSBVR",  "SBVR",  "MirelWare packed image format"},
  {0x00400000u, "BVDATA",  "BVDAT", "Brondvale Mirel LSD"},
};

// Two pairs of rows share a type code and every field except the name.
const RecordTypeRow g_RecordTypes[kRecordTypeCount] = {
  {0x00010203u, "Tessarin T2",       32, 0xF0000000u, 0xF0000000u, 28, 0x0FFFFFFFu, 0,  0,      0, 0xFu,        0,  210698240},
  {0x00010303u, "Tessarin T3",       32, 0xF0000000u, 0xF0000000u, 28, 0x0FFF0000u, 16, 0xFFFFu, 0, 0x000F0000u, 16, 65536},
  {0x00010204u, "Marvanta V1.x T2",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33552000},
  {0x01010204u, "Marvanta V2.x T2",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33554432},
  {0x00010304u, "Marvanta V1.x T3",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
  {0x01010304u, "Marvanta V2.x T3",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
  {0x00010205u, "Sollenic 830N T2",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33554432},
  {0x00010305u, "Sollenic 830N T3",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
  {0x00010206u, "Sollenic 830P T2",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33554432},
  {0x00010306u, "Sollenic 830P T3",  32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
  {0x00010207u, "Castorel T2",       32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33554432},
  {0x00010207u, "Generic T2",        32, 0x80000000u, 0x7E000000u, 25, 0x01FFFFFFu, 0,  0,      0, 0x1E000000u, 25, 33554432},
  {0x00010307u, "Castorel T3",       32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
  {0x00010307u, "Generic T3",        32, 0x80000000u, 0x7E000000u, 25, 0x01FFFC00u, 10, 0x3FFu, 0, 0x1E000000u, 25, 1024},
};

// The last row, number 9999 with empty texts, follows the numbered versions 0 to 8.
const DictVersionRow g_DictVersions[kDictVersionCount] = {
  {0,    "00.0.0", "2010-01-01", "2099-12-31"},
  {1,    "00.0.1", "2012-01-01", "2099-12-31"},
  {2,    "1.0.00", "2013-01-01", "2099-12-31"},
  {3,    "1.1.00", "2014-12-01", "2099-12-31"},
  {4,    "1.1.01", "2018-07-26", "2099-12-31"},
  {5,    "1.1.02", "2021-03-15", "2099-12-31"},
  {6,    "1.1.03", "2022-01-28", "2099-12-31"},
  {7,    "1.1.04", "2023-01-12", "2099-12-31"},
  {8,    "1.1.05", "2023-04-19", "2099-12-31"},
  {9999, "",       "",           ""},
};
// clang-format on

uint32_t TffKindMask(int kind) {
    // Gives 0, a mask with no bit set, for any kind outside 0..TFF_KIND_COUNT - 1, negative kinds
    // included.
    return kind >= 0 && kind < TFF_KIND_COUNT ? g_FileKinds[kind].KindMask : 0u;
}
