// A file outside the platform's rooms that includes one room's internal header, INTERNAL_HEADER. Its
// build is to stop at that header's own #error; built at all, the room would be open to everyone.
#include INTERNAL_HEADER
