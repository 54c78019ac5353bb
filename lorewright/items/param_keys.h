// The key tables of the item classes: each key names one or two parameter
// indices, and a key read from a file selects the first table key that it
// begins ("Heal" selects "Health"; "S" selects "Strength").
#pragma once

#include <cstddef>

namespace lw {

struct qParamKey {
  const char* m_sKey;
  int m_iCount;          // indices the key sets (one value each)
  int m_aiIndices[2];
};

// Whether the first _iKeyLen characters of _sKey begin _sTableKey (a key
// longer than the table key does not). An empty key begins no table key: a
// line "=5" in a file names nothing.
bool KeyBegins(const char* _sKey, int _iKeyLen, const char* _sTableKey);

// The first entry of the table whose key _sKey begins: writes its count and
// indices and gives true; false (count 1, index -1) when none matches. Either
// out pointer may be null.
bool FindParamKey(const qParamKey* _aKeys, size_t _uCount, const char* _sKey, int _iKeyLen, int* _piCount,
                  int* _piIndices);

template <size_t N>
bool FindParamKey(const qParamKey (&_aKeys)[N], const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(_aKeys, N, _sKey, _iKeyLen, _piCount, _piIndices);
}

}  // namespace lw
