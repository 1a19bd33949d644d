// The window's state between clicks.
#include "ui/window/split_session.h"

#include <algorithm>

#include "core/files/piece_file_paths.h"

namespace varkello::ui {

RunRequest SplitSession::RequestOf(std::string delimiter, std::string directory,
                                   std::string nameStart, std::string nameEnd) const {
  RunRequest request{std::move(delimiter), std::move(directory), std::move(nameStart),
                     std::move(nameEnd), rules};
  if (titlesInNames) {
    request.rules.names =
        TemplateText(request.nameStart) + "{n}-{title}" + TemplateText(request.nameEnd);
  }
  return request;
}

void SplitSession::RememberCount(const RunRequest& request,
                                 std::shared_ptr<const std::string> text, std::int64_t files) {
  counted_ = Counted{request, std::move(text), files};
}

std::optional<std::int64_t> SplitSession::CountFor(const RunRequest& request,
                                                   std::string_view text) const {
  if (!counted_ || !(counted_->request == request) || *counted_->text != text) return std::nullopt;
  return counted_->files;
}

void SplitSession::ForgetTakenBack(std::size_t examined) {
  if (!lastRun) return;
  std::vector<CreatedFile>& created = lastRun->created;
  created.erase(created.begin(),
                created.begin() + static_cast<std::ptrdiff_t>(std::min(examined, created.size())));
}

}  // namespace varkello::ui
