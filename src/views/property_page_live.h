// The property page in front, built again from the records for every frame.
// It follows its variable as every other page does, or says that the variable is gone.
#pragma once

#include "model/application_record.h"
#include "views/console_view.h"
#include "views/property_page.h"

namespace velmora::views {

// The texts of a page whose variable is gone.
std::string ProcessorClosedText(std::string_view name);
std::string VariableRemovedText(std::string_view name);

// The page of the variable `view.property` names, for the view's role and against the set the page
// reads its modes from (SetShowingVariable). When its processor or the variable no longer exists,
// a page with only the identity, the name and `gone` set.
PropertyPage BuildOpenPropertyPage(const TContext& ctx, const ConsoleView& view);

}  // namespace velmora::views
