#pragma once
// The report kinds. Each report module registers the type codes it builds,
// from its own file, with the function that builds the body of one; the
// report manager finds a code's builder here and includes no module.
//
//   const bool kRegistered = ReportRegistry::Register({ReportCode::Loans}, &LoansBody);

#include <initializer_list>
#include <string>
#include <vector>

#include "model/tree/ORUSaveableObject.h"
#include "platform/Exceptions.h"

class THTMLReportManagerDM;

// The body of report ACode on AObject, built for AManager (its options,
// export dataset and chart files).
using TReportBody = std::string (*)(THTMLReportManagerDM& AManager, TORUSaveableObject* AObject, int ACode);

namespace ReportRegistry {

// Registers ABody for each of ACodes; true. A code already registered keeps
// its first builder and is counted in Conflicts(). Safe from any static
// initialiser: the table is made on first use.
bool Register(std::initializer_list<int> ACodes, TReportBody ABody);
// The builder of ACode; null when no module registered it.
TReportBody Find(int ACode);
// Every registered code, ascending.
std::vector<int> Codes();
// The codes registered more than once.
std::vector<int> Conflicts();

}  // namespace ReportRegistry

// The report object as a T; raises "Invalid class typecast: <class> is not
// a <AClassName>" for an object of another class or none.
template <class T>
T& ReportObjectAs(TORUSaveableObject* AObject, const char* AClassName) {
  T* typed = dynamic_cast<T*>(AObject);
  if (!typed)
    throw Exception(std::string("Invalid class typecast: ") +
                    (AObject ? AObject->ClassName() : std::string("nil")) + " is not a " + AClassName);
  return *typed;
}
