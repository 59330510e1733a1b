#pragma once
// Run-time class information of the persisted classes: the class name, the
// base class, a factory (the virtual constructor with no parent) and the
// table of published properties (name, type, getter, setter), base class
// first. A class that declares a property again keeps the base position.
// The valuation file, copying, the database and object comparison work from
// these tables; the getters and setters are the real member functions.
//
// Declaring a persisted class (see also /model/ORUSaveableObject.h):
//
//   // .h
//   class TORUAddress : public TORUSaveableObject {
//    public:
//     explicit TORUAddress(TORUSaveableObject* AParent = nullptr);
//     ORU_DECLARE_CLASS_INFO();
//     ...
//   };
//
//   // .cpp
//   ORU_REGISTER_CLASS(TORUAddress);
//   const TORUClassInfo& TORUAddress::StaticClassInfo() {
//     static const TORUClassInfo info = TORUClassInfo::Make<TORUAddress, TORUSaveableObject>(
//         "TORUAddress", [](TORUPropertyTable<TORUAddress>& p) {
//           p.String("Street", &TORUAddress::FStreet);                       // plain field
//           p.String("Town", &TORUAddress::Town, &TORUAddress::SetTown);    // getter, setter
//         });
//     return info;
//   }

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "model/tree/ORUEnumInfo.h"
#include "platform/Currency.h"
#include "platform/TDateTime.h"

class TORUSaveableObject;

enum class TORUPropType { ptString, ptInteger, ptInt64, ptDouble, ptCurrency, ptDateTime, ptBoolean, ptEnum };

// A property value: string; int32_t (integers and enumerations); int64_t;
// double (Double and TDateTime); Currency; bool.
using TORUPropValue = std::variant<std::string, int32_t, int64_t, double, Currency, bool>;

struct TORUPropInfo {
  std::string Name;
  TORUPropType Type = TORUPropType::ptString;
  const TORUEnumInfo* Enum = nullptr;  // enumerations only
  std::function<TORUPropValue(const TORUSaveableObject&)> Get;
  std::function<void(TORUSaveableObject&, const TORUPropValue&)> Set;
};

template <class T>
class TORUPropertyTable;

class TORUClassInfo {
 public:
  using TFactory = TORUSaveableObject* (*)();

  TORUClassInfo(std::string className, const TORUClassInfo* parent, std::type_index type,
                std::size_t instanceSize, TFactory factory);

  // The class info of T (deriving from TBase), its properties declared by `declare`.
  template <class T, class TBase>
  static TORUClassInfo Make(const std::string& className,
                            const std::function<void(TORUPropertyTable<T>&)>& declare = {});

  const std::string& ClassName() const { return className_; }
  const TORUClassInfo* Parent() const { return parent_; }
  std::type_index Type() const { return type_; }
  std::size_t InstanceSize() const { return instanceSize_; }
  bool InheritsFrom(const TORUClassInfo& other) const;  // true for itself too
  bool InheritsFrom(std::string_view className) const;  // by exact class name
  bool CanCreate() const { return factory_ != nullptr; }
  TORUSaveableObject* CreateInstance() const;  // throws when CanCreate is false

  // Published properties in file order.
  const std::vector<TORUPropInfo>& Properties() const { return props_; }
  // By name, ignoring letter case; null when the class has none of that name.
  const TORUPropInfo* FindProperty(std::string_view name) const;
  // Appends, or replaces in place a property of the same name.
  void AddProperty(TORUPropInfo prop);

 private:
  std::string className_;
  const TORUClassInfo* parent_;
  std::type_index type_;
  std::size_t instanceSize_;
  TFactory factory_;
  std::vector<TORUPropInfo> props_;
  // Property names matched without regard to letter case (ASCII).
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::unordered_map<std::string, std::size_t, TNameHash, TNameEqual> index_;  // name -> position
};

namespace oru_detail {

template <class M>
struct SetterArg;
template <class C, class R, class A>
struct SetterArg<R (C::*)(A)> {
  using type = std::remove_cvref_t<A>;
};

template <class Obj, class G>
decltype(auto) ReadMember(Obj& o, G g) {
  if constexpr (std::is_member_function_pointer_v<G>) {
    return (o.*g)();
  } else {
    return (o.*g);
  }
}

template <class Obj, class S, class V>
void WriteMember(Obj& o, S s, V&& v) {
  if constexpr (std::is_member_function_pointer_v<S>) {
    using A = typename SetterArg<S>::type;
    (o.*s)(static_cast<A>(std::forward<V>(v)));
  } else {
    using M = std::remove_cvref_t<decltype(o.*s)>;
    o.*s = static_cast<M>(std::forward<V>(v));
  }
}

template <class T>
TORUClassInfo::TFactory FactoryFor() {
  if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, std::nullptr_t>) {
    return []() -> TORUSaveableObject* { return new T(nullptr); };
  } else {
    return nullptr;
  }
}

}  // namespace oru_detail

// Declares the published properties of T. Each form takes either a getter and
// a setter (member functions, or data members for a plain store) or one data
// member used for both.
template <class T>
class TORUPropertyTable {
 public:
  explicit TORUPropertyTable(TORUClassInfo& info) : info_(info) {}

  template <class G, class S>
  void String(const std::string& n, G g, S s) {
    Add<std::string>(n, TORUPropType::ptString, g, s);
  }
  template <class F>
  void String(const std::string& n, F f) {
    Add<std::string>(n, TORUPropType::ptString, f, f);
  }

  template <class G, class S>
  void Integer(const std::string& n, G g, S s) {
    Add<int32_t>(n, TORUPropType::ptInteger, g, s);
  }
  template <class F>
  void Integer(const std::string& n, F f) {
    Add<int32_t>(n, TORUPropType::ptInteger, f, f);
  }

  template <class G, class S>
  void Int64(const std::string& n, G g, S s) {
    Add<int64_t>(n, TORUPropType::ptInt64, g, s);
  }
  template <class F>
  void Int64(const std::string& n, F f) {
    Add<int64_t>(n, TORUPropType::ptInt64, f, f);
  }

  template <class G, class S>
  void Double(const std::string& n, G g, S s) {
    Add<double>(n, TORUPropType::ptDouble, g, s);
  }
  template <class F>
  void Double(const std::string& n, F f) {
    Add<double>(n, TORUPropType::ptDouble, f, f);
  }

  template <class G, class S>
  void Currency(const std::string& n, G g, S s) {
    Add<::Currency>(n, TORUPropType::ptCurrency, g, s);
  }
  template <class F>
  void Currency(const std::string& n, F f) {
    Add<::Currency>(n, TORUPropType::ptCurrency, f, f);
  }

  template <class G, class S>
  void Date(const std::string& n, G g, S s) {
    Add<double>(n, TORUPropType::ptDateTime, g, s);
  }
  template <class F>
  void Date(const std::string& n, F f) {
    Add<double>(n, TORUPropType::ptDateTime, f, f);
  }

  template <class G, class S>
  void Boolean(const std::string& n, G g, S s) {
    Add<bool>(n, TORUPropType::ptBoolean, g, s);
  }
  template <class F>
  void Boolean(const std::string& n, F f) {
    Add<bool>(n, TORUPropType::ptBoolean, f, f);
  }

  // The enumeration type E comes from the getter; its identifiers from EnumInfoOf(E).
  template <class G, class S>
  void Enum(const std::string& n, G g, S s) {
    using E = std::remove_cvref_t<decltype(oru_detail::ReadMember(std::declval<T&>(), g))>;
    static_assert(std::is_enum_v<E>, "Enum properties need an enumeration getter");
    TORUPropInfo p;
    p.Name = n;
    p.Type = TORUPropType::ptEnum;
    p.Enum = &EnumInfoOf(E{});
    p.Get = [g](const TORUSaveableObject& o) -> TORUPropValue {
      T& t = const_cast<T&>(static_cast<const T&>(o));
      return TORUPropValue(static_cast<int32_t>(oru_detail::ReadMember(t, g)));
    };
    p.Set = [s](TORUSaveableObject& o, const TORUPropValue& v) {
      oru_detail::WriteMember(static_cast<T&>(o), s, static_cast<E>(std::get<int32_t>(v)));
    };
    info_.AddProperty(std::move(p));
  }
  template <class F>
  void Enum(const std::string& n, F f) {
    Enum(n, f, f);
  }

 private:
  template <class V, class G, class S>
  void Add(const std::string& n, TORUPropType type, G g, S s) {
    TORUPropInfo p;
    p.Name = n;
    p.Type = type;
    p.Get = [g](const TORUSaveableObject& o) -> TORUPropValue {
      T& t = const_cast<T&>(static_cast<const T&>(o));
      return TORUPropValue(static_cast<V>(oru_detail::ReadMember(t, g)));
    };
    p.Set = [s](TORUSaveableObject& o, const TORUPropValue& v) {
      oru_detail::WriteMember(static_cast<T&>(o), s, std::get<V>(v));
    };
    info_.AddProperty(std::move(p));
  }

  TORUClassInfo& info_;
};

template <class T, class TBase>
TORUClassInfo TORUClassInfo::Make(const std::string& className,
                                  const std::function<void(TORUPropertyTable<T>&)>& declare) {
  static_assert(std::is_base_of_v<TBase, T>, "TBase must be the base class of T");
  TORUClassInfo info(className, &TBase::StaticClassInfo(), std::type_index(typeid(T)), sizeof(T),
                     oru_detail::FactoryFor<T>());
  if (declare) {
    TORUPropertyTable<T> table(info);
    declare(table);
  }
  return info;
}

// In the class body (public section): the static table and its virtual accessor.
#define ORU_DECLARE_CLASS_INFO()                 \
  static const TORUClassInfo& StaticClassInfo(); \
  const TORUClassInfo& ClassInfo() const override

// Defines ClassInfo() and registers the class for its class key (in the .cpp).
#define ORU_REGISTER_CLASS(T)                                                \
  const TORUClassInfo& T::ClassInfo() const { return T::StaticClassInfo(); } \
  [[maybe_unused]] static const bool oru_registered_##T = RegisterORUClass(T::StaticClassInfo())

// ---- the class-key table ----------------------------------------------------
struct TORUClassKeyRow {
  const char* Key;        // the text before ":" in a section header
  const char* ClassName;  // the class created when a section with the key is read
};

// All rows in table order (legacy rows included).
const std::vector<TORUClassKeyRow>& ORUClassKeyTable();
// Appends a row after the table's own (test classes); the texts must outlive the table.
void AddORUClassKeyRow(const char* key, const char* className);

// Makes a class known by name, so that sections of its key can be read.
bool RegisterORUClass(const TORUClassInfo& info);
// The registered class of that exact name, or null.
const TORUClassInfo* FindRegisteredORUClass(const std::string& className);

// Reading: the first row whose key equals `key` exactly (letter case
// significant) gives the class. Throws Exception naming the key when no row
// has it or the row's class is not registered (not built yet).
const TORUClassInfo& ClassInfoForKey(const std::string& key);

// Writing: the key of the last row whose class is the object's class, else of
// the nearest base class that has a row. Throws Exception when none has one.
std::string ClassKeyFor(const TORUClassInfo& info);
