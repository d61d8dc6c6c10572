#include "api/document.h"
#include "api/reply.h"
#include "api/routes.h"
#include "base/embedded.h"

namespace veltrane::api {

// Defined by the build (src/CMakeLists.txt).
std::span<const EmbeddedFile> SwaggerUiFiles();

namespace {

// Without a validator the page asks no other host for anything.
constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="UTF-8">
  <title>Veltrane Backend</title>
  <link rel="stylesheet" href="swagger-ui.css">
  <link rel="stylesheet" href="index.css">
  <link rel="icon" type="image/png" href="favicon-32x32.png" sizes="32x32">
  <link rel="icon" type="image/png" href="favicon-16x16.png" sizes="16x16">
</head>
<body>
  <div id="swagger-ui"></div>
  <script src="swagger-ui-bundle.js" charset="UTF-8"></script>
  <script src="swagger-ui-standalone-preset.js" charset="UTF-8"></script>
  <script>
    window.ui = SwaggerUIBundle({
      url: "doc.json",
      dom_id: "#swagger-ui",
      deepLinking: true,
      validatorUrl: null,
      tagsSorter: "alpha",
      presets: [SwaggerUIBundle.presets.apis, SwaggerUIStandalonePreset],
      plugins: [SwaggerUIBundle.plugins.DownloadUrl],
      layout: "StandaloneLayout"
    });
  </script>
</body>
</html>
)";

// No page of another site may show these in a frame, where it could make the user click "Try it
// out" unawares.
http::Response File(std::string_view name, std::string content) {
  const char* type = name.ends_with(".html")  ? "text/html; charset=utf-8"
                     : name.ends_with(".css") ? "text/css; charset=utf-8"
                     : name.ends_with(".js")  ? "application/javascript"
                     : name.ends_with(".png") ? "image/png"
                                              : "application/json";
  return {200,
          {{"Content-Type", type},
           {"Content-Security-Policy", "frame-ancestors 'none'"},
           {"X-Frame-Options", "DENY"}},
          std::move(content)};
}

Reply Swagger(Call& call, const std::string& document) {
  const auto& name = call.Param("any");
  // "/swagger" itself leads here, by way of "/swagger/".
  if (name.empty()) return http::Response{301, {{"Location", "/swagger/index.html"}}};
  if (name == "index.html") return File(name, std::string(kPage));
  if (name == "doc.json") return File(name, document);
  const EmbeddedFile* file = FindEmbedded(SwaggerUiFiles(), name);
  if (file == nullptr) return PageNotFound();
  return File(name, TRY(file->Read(), "cannot read file"));
}

Reply RedirectToSwagger(Call&) {
  return http::Response{307, {{"Location", "/swagger/index.html"}}};
}

}  // namespace

void AddSwaggerRoutes(RouteTable& routes) {
  const auto swagger = [document = ReadDoc(routes)](Call& call) { return Swagger(call, document); };
  routes.Get("/swagger/*any", swagger, {"swagger", "Show the API document"}).In(Group::kRoot);
  routes.Get("/", RedirectToSwagger, {"swagger", "Lead to the API document"}).In(Group::kRoot);
}

}  // namespace veltrane::api
