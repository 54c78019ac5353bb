/*
 * Looks up a possibly shortened key in a table and hands back the parameter indices it stands for.
 */
#include "lorewright/items/param_keys.h"

#include <cstring>

namespace lw {

bool KeyBegins(const char* _sKey, int _iKeyLen, const char* _sTableKey) {
  if (!_sKey || !_sTableKey || _iKeyLen <= 0) return false;
  // Compares at most _iKeyLen characters, and stops at the end of either key.
  return std::strncmp(_sTableKey, _sKey, static_cast<size_t>(_iKeyLen)) == 0;
}

bool FindParamKey(const qParamKey* _aKeys, size_t _uCount, const char* _sKey, int _iKeyLen, int* _piCount,
                  int* _piIndices) {
  if (_piCount) *_piCount = 1;
  if (_piIndices) _piIndices[0] = -1;
  for (size_t i = 0; i < _uCount; ++i) {
    const qParamKey& k = _aKeys[i];
    // The first match ends the search, so table order decides between keys with the same
    // beginning.
    if (!KeyBegins(_sKey, _iKeyLen, k.m_sKey)) continue;
    if (_piCount) *_piCount = k.m_iCount;
    if (_piIndices) {
      // Writes one index per value, so the caller's array needs room for two.
      for (int j = 0; j < k.m_iCount; ++j) _piIndices[j] = k.m_aiIndices[j];
    }
    return true;
  }
  return false;
}

}  // namespace lw
