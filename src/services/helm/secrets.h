// The passwords of one call to the helm tool, and what keeps them out of every line and answer of
// that call. A chart or a chart repository is given as an address, which may carry a password:
//
//   https://deploy:Zm9v/YmFy+cXV4=@charts.example/
//
// The tool repeats such an address in its errors, as it was given or as it writes it again, and
// the log shows the command line. Each of them is shown with the password masked, and the user
// part kept: "https://deploy:REDACTED@charts.example/". Immutable, so threads may share it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::helm {

class Secrets {
 public:
  // No password of the caller's: Mask still hides that of any address it finds.
  Secrets() = default;

  // The passwords of `addresses`, which the caller gave (as http::PasswordOfAddress finds them),
  // and `passwords`, given alone.
  explicit Secrets(std::initializer_list<std::string_view> addresses,
                   std::initializer_list<std::string_view> passwords = {});

  // `text` with every password masked: each of these, whatever characters it holds, wherever it
  // stands, in the forms in which the tool may print it (as given; unescaped and escaped again
  // as the tool writes an address; each as a JSON string writes it), and so is each part of it
  // that a parser of addresses may cut off, at "/", "?", "#" or ":"; and that of any other address
  // in `text` whose authority holds only what one may. A password of fewer than four characters,
  // as given or unescaped, and a part of fewer, is masked only where it stands as one, between ":"
  // and "@", so that it does not cut up the rest. Its cost is a scan of `text` for each form, and
  // none when nothing is found.
  std::string Mask(std::string text) const;

 private:
  // A text to find, and the part of it that is masked where it is found.
  struct Form {
    std::string text;
    size_t offset = 0;
    size_t length = 0;
  };

  // The forms of `password`, and those of each of its parts.
  void Add(std::string_view password);
  void AddForms(std::string_view password);

  std::vector<Form> forms_;
};

}  // namespace veltrane::helm
