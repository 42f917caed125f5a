# The LIST replies of a real vsftpd, captured natively before the listing parser's tests.
add_test(NAME listing_corpus_capture
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/listing_corpus.sh capture ${CMAKE_CURRENT_BINARY_DIR}/listing_corpus)
set_tests_properties(listing_corpus_capture PROPERTIES FIXTURES_SETUP listing_corpus)
vk_add_gtest(VsftpdListingTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/VsftpdListing.cpp
             LIBS vk_transfer FIXTURES listing_corpus)
