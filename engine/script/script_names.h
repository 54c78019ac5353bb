// The name table of a script: the shared named list, with an index from each
// name to its entries, so that a lookup does not walk the whole table. A
// script of many names (labels, built-in declarations, prototypes cost no
// code) would otherwise compile in a time that grows with the square of its
// names. Lookups still give the entry of that name added last.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/script/script_var.h"

class ScriptNames : public NAMED_LIST<SCRIPTVAR> {
  using Base = NAMED_LIST<SCRIPTVAR>;

 public:
  void Add(const STRING& name, const SCRIPTVAR& value) {
    Base::Add(name, value);
    index_[static_cast<const char*>(name)].push_back(Count() - 1);
  }
  // The index of the entry of that name added last, or -1.
  int Find(const char* name) const {
    const auto it = index_.find(name ? name : "");
    return it == index_.end() ? -1 : it->second.back();
  }
  void Truncate(int n) {
    for (int i = Count() - 1; i >= n && i >= 0; --i) {
      const auto it = index_.find(static_cast<const char*>(GetEntry(i).name));
      if (it == index_.end()) continue;
      it->second.pop_back();
      if (it->second.empty()) index_.erase(it);
    }
    Base::Truncate(n);
  }
  void Clear() {
    index_.clear();
    Base::Clear();
  }

 private:
  std::unordered_map<std::string, std::vector<int>> index_;
};
