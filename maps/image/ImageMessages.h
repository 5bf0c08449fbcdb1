#pragma once
// Messages the image and map code shows the user ("File %s not found!", the
// libpng texts, ...) go through platform::ShowUserMessage; this switch
// silences those of container loading.
namespace trek {

// Error messages of container loading are shown only while this is on.
void SetMapErrorMessagesEnabled(bool on);
bool MapErrorMessagesEnabled();

}  // namespace trek
